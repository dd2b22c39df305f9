// The ledger file: a simulated day's files against the records box line by line, the repair of
// a file torn at any byte, and the export of a day range.
#include "../cycle/simulated_day.h"
#include "automation/plan_copy.h"
#include "sim/cycle/running_window.h"
#include "stake/ledger_file.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

/// Splits a CSV line of ours (no quoted field holds a comma in these tests).
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

/// The rows of every ledger file, in day order and, within a day, in the order written.
std::vector<std::vector<std::string>> AllRows(const platform::sim::MemoryDataFiles& files)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& [path, bytes] : files.contents) {
        EXPECT_TRUE(bytes.starts_with(std::string(stake::kLedgerHeader) + "\r\n")) << ToUtf8(path);
        EXPECT_TRUE(bytes.ends_with("\r\n")) << ToUtf8(path);
        for (const std::string& line : stake::CompleteLedgerLines(bytes))
            rows.push_back(Fields(line));
    }
    return rows;
}

bool IsDrawLine(const Text& line)
{
    // A draw's line starts with its period index and draw time, or is the issue's summary.
    const auto parts = Split(line, u" ");
    return parts.size() >= 3 && (parts[0].size() == 4 || parts[0].size() == 13) && parts[1].size() == 8 &&
           parts[1][2] == u':';
}

TEST(LedgerFile, ASimulatedDayEqualsTheRecordsBoxLineForLine)
{
    DayOptions options;
    SimulatedDay day(options);
    ASSERT_TRUE(day.run());
    const auto rows = AllRows(day.world().t.sim.dataFiles);

    std::vector<Text> drawLines;
    for (const auto& line : day.lines()) {
        if (IsDrawLine(line.text))
            drawLines.push_back(line.text);
    }
    ASSERT_GT(drawLines.size(), 1400u);
    ASSERT_EQ(rows.size(), drawLines.size());
    int built = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 15u) << i;
        const auto parts = RecordLineFields(drawLines[i]);
        SCOPED_TRACE(ToUtf8(drawLines[i]));
        EXPECT_EQ(r[0], "越南河内一分彩");
        EXPECT_EQ(r[2], ToUtf8(parts[1]));
        EXPECT_EQ(r[3], ToUtf8(parts[2]));
        if (parts.size() == 3) { // the summary after a failed fetch: the issue in full
            EXPECT_EQ(r[1], ToUtf8(parts[0]));
            continue;
        }
        ++built;
        ASSERT_EQ(parts.size(), 9u);
        EXPECT_EQ(r[1].substr(9), ToUtf8(parts[0])); // the period index of the issue
        EXPECT_EQ(r[11], ToUtf8(parts[3]));          // 中01 / 挂02
        EXPECT_EQ(r[5], ToUtf8(parts[4]));           // the digits bet
        EXPECT_EQ(r[4], ToUtf8(parts[5]));           // the position
        // Dry is the dry run's alone; a draw without a bet (flag 0) says so by its zero amount.
        EXPECT_EQ(r[12], "0");
        if (parts[6] == u"0") {
            EXPECT_EQ(r[9], "0.0000");
        }
        EXPECT_EQ(r[8], "厘");
        EXPECT_EQ(r[7], ToUtf8(parts[7]));
        EXPECT_EQ(r[9], ToUtf8(parts[8]));
        EXPECT_EQ(r[13], "0");
        // The page word of the line, none for a draw without a bet; the day's bets were entered
        // without a look at the page.
        EXPECT_EQ(r[14], parts[6] == u"1" ? "unchecked" : "");
        EXPECT_EQ(ToUtf8(drawLines[i]).ends_with(" unchecked"), parts[6] == u"1");
    }
    EXPECT_GT(built, 1300);
    // The day's last row carries the day's closing profit.
    EXPECT_EQ(rows.back()[10], ToUtf8(FormatFixed(day.world().t.form.profit.toDouble(), 4)));
}

/// A file of three rows, cut at every byte: the next append leaves the rows whole before the
/// cut, drops the torn one, and adds the new row on a line of its own.
TEST(LedgerFile, AFileCutAtAnyByteIsRepairedByTheNextAppend)
{
    SimApp t;
    t.selectLottery(0);
    t.form.Frame1.setCaption(u"越南河内一分彩");
    auto row = [](int n) {
        stake::LedgerRow r;
        r.lottery = u"越南河内一分彩";
        r.issue = u"20240315-" + FormatFourDigits(n);
        r.drawTime = u"12:00:00";
        r.drawnDigits = u"12345";
        r.hitOrMiss = u"中01";
        r.dry = u"0";
        r.pendingThenSettled = u"0";
        return r;
    };
    auto& files = t.sim.dataFiles;
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(stake::AppendLedgerRow(t.app, row(n)));
    ASSERT_EQ(files.contents.size(), 1u);
    const Text path = files.contents.begin()->first;
    EXPECT_TRUE(path.ends_with(u"/ledger/HN60-20240315.csv")) << ToUtf8(path);
    const std::string whole = files.contents.begin()->second;
    const std::vector<std::string> original = stake::CompleteLedgerLines(whole);
    ASSERT_EQ(original.size(), 3u);

    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        files.contents[path] = whole.substr(0, cut);
        ASSERT_TRUE(stake::AppendLedgerRow(t.app, row(9)));
        const std::string& now = files.contents[path];
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_TRUE(now.starts_with(std::string(stake::kLedgerHeader) + "\r\n"));
        // Every line ends with CR LF and holds all fields.
        std::size_t complete = 0;
        std::size_t at = 0;
        for (std::size_t nl; (nl = now.find('\n', at)) != std::string::npos; at = nl + 1) {
            ASSERT_EQ(now[nl - 1], '\r');
            ASSERT_EQ(Fields(now.substr(at, nl - 1 - at)).size(), 15u);
            ++complete;
        }
        EXPECT_EQ(at, now.size());
        const auto lines = stake::CompleteLedgerLines(now);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i], original[i]);
        EXPECT_EQ(lines.back(), stake::CompleteLedgerLines(stake::FormatLedgerRow(row(9))).front());
        EXPECT_EQ(complete, lines.size() + 1);
    }
}

/// An older program's file of the day (no page field), two rows and, in one case, a torn third:
/// the next row brings it to the header with the field, the old rows with it empty, and every
/// reader takes the old rows as rows of the new header.
TEST(LedgerFile, AnOlderProgramsFileIsBroughtToThePageField)
{
    const std::string oldHeader = std::string(stake::kLedgerHeaderWithoutPage) + "\r\n";
    const std::string a = "越南河内一分彩,20240315-0001,00:01:00,12345,万,9,1,0001,厘,0.0172,0.0172,中01,0,0";
    const std::string b = "越南河内一分彩,20240315-0002,00:02:00,12345,万,9,1,0001,厘,0.0020,0.0152,挂01,0,0";
    for (const std::string tail : {"", "越南河内一分彩,2024"}) {
        SCOPED_TRACE(tail.empty() ? "whole" : "torn");
        SimApp t;
        t.selectLottery(0);
        const Text path = t.sim.dataFiles.dataFolder + u"/ledger/HN60-20240315.csv";
        t.sim.dataFiles.contents[path] = oldHeader + a + "\r\n" + b + "\r\n" + tail;
        stake::LedgerRow r;
        r.issue = u"20240315-0003";
        r.page = u"checked";
        ASSERT_TRUE(stake::AppendLedgerRow(t.app, r));
        const std::string& now = t.sim.dataFiles.contents[path];
        EXPECT_EQ(now, std::string(stake::kLedgerHeader) + "\r\n" + a + ",\r\n" + b + ",\r\n" +
                           ",20240315-0003,,,,,,,,,,,,,checked\r\n");
        // Read the same either way: every row with the page field.
        const std::vector<std::string> rows = stake::CompleteLedgerLines(now);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], a + ",");
        EXPECT_EQ(rows[2], ",20240315-0003,,,,,,,,,,,,,checked");
        for (const std::string& row : rows)
            EXPECT_EQ(Fields(row).size(), 15u) << row;
        EXPECT_EQ(stake::LedgerBetsOf(t.app, t.form.feedName, u"20240315-0002").size(), 1u);
    }
}

TEST(LedgerFile, AFileThatCannotBeWrittenCostsTheRowNotTheSettlement)
{
    SimApp t;
    t.selectLottery(0);
    t.sim.dataFiles.failWrites = true;
    EXPECT_FALSE(stake::AppendLedgerRow(t.app, stake::LedgerRow{}));
    EXPECT_TRUE(t.sim.dataFiles.contents.empty());
}

struct ExportTest : ::testing::Test
{
    SimApp t;
    Text dir;
    void SetUp() override
    {
        t.selectLottery(0);
        dir = t.sim.dataFiles.dataFolder + u"/ledger/";
        const std::string header = std::string(stake::kLedgerHeader) + "\r\n";
        auto& c = t.sim.dataFiles.contents;
        c[dir + u"HN60-20240313.csv"] = header + "a13\r\n";
        c[dir + u"HN60-20240314.csv"] = header + "a14\r\nb14\r\ntorn"; // a crash left a half row
        c[dir + u"HN60-20240315.csv"] = header + "a15\r\n";
        c[dir + u"TXFFC-20240314.csv"] = header + "other lottery\r\n";
    }
};

TEST_F(ExportTest, ADayRangeOfTheSelectedLotteryBecomesOneFileWithOneHeader)
{
    t.sim.dialogs.answers = {Text(u"20240314"), Text(u"20240316")};
    t.sim.fileDialog.answers = {Text(u"/sim/export/out.csv")};
    stake::Cmddaochu_Click(t.app);
    ASSERT_EQ(t.sim.fileDialog.asked.size(), 1u);
    EXPECT_EQ(t.sim.fileDialog.asked[0].second, u"HN60-20240314-20240316.csv");
    EXPECT_EQ(t.sim.dataFiles.contents[u"/sim/export/out.csv"],
              std::string(stake::kLedgerHeader) + "\r\na14\r\nb14\r\na15\r\n");
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(t.sim.dialogs.messages[0].prompt, u"已导出3条"));
}

TEST_F(ExportTest, BadRangesAndCancelsWriteNothing)
{
    struct Case
    {
        std::vector<std::optional<Text>> inputs;
        bool told;
    };
    const Case cases[] = {
        {{std::nullopt}, false},                        // cancelled at the first day
        {{Text(u"20240315"), std::nullopt}, false},     // cancelled at the last day
        {{Text(u"20240315"), Text(u"20240314")}, true}, // the last day before the first
        {{Text(u"20240230"), Text(u"20240301")}, true}, // no such day
        {{Text(u"2024-3-1"), Text(u"20240301")}, true}, // not yyyymmdd
        {{Text(u"20230101"), Text(u"20240315")}, true}, // more than a year
    };
    for (const Case& c : cases) {
        t.sim.dialogs.messages.clear();
        t.sim.dialogs.answers.assign(c.inputs.begin(), c.inputs.end());
        t.sim.fileDialog.asked.clear();
        stake::Cmddaochu_Click(t.app);
        EXPECT_TRUE(t.sim.fileDialog.asked.empty());
        EXPECT_EQ(t.sim.dialogs.messages.size(), c.told ? 1u : 0u);
    }
    // Cancelled in the file dialog.
    t.sim.dialogs.answers = {Text(u"20240314"), Text(u"20240314")};
    stake::Cmddaochu_Click(t.app);
    EXPECT_EQ(t.sim.dataFiles.contents.size(), 4u);
}

/// A running window at 12:34:20, calibrated, with a betting page under the bet button.
struct LedgerInCycle : RunningWindow
{
    void SetUp() override
    {
        RunningWindow::SetUp();
        showBettingPage();
    }
    std::string ledger(TextView day = u"20240315") const
    {
        const Text path = sim.dataFiles.dataFolder + u"/ledger/HN60-" + Text(day) + u".csv";
        const auto it = sim.dataFiles.contents.find(path);
        return it == sim.dataFiles.contents.end() ? std::string() : it->second;
    }
};

TEST_F(LedgerInCycle, NoTextOfTheClipboardBecomesASpreadsheetFormula)
{
    struct Case
    {
        Text clipboard;
        std::string digitsBet;
    };
    // The plan tool (or anything else holding the clipboard) gives a formula as its plan.
    const Case cases[] = {{u"=1+2", "12"}, {u"@SUM(1;3)", "13"}, {u"-3+5", "35"}, {u"+7", "7"}};
    f.Twj.setText(u"900,100");
    int minute = 35;
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.clipboard));
        // Copied after the period's own copy and forecast, so the settlement books this text.
        sim.loop.runUntil(w.msAt(12, minute, 5));
        sim.clipboard.content = c.clipboard;
        automation::CopyExternalPlan(w.t.app);
        sim.loop.runUntil(w.msAt(12, minute++, 12));
        const auto lines = stake::CompleteLedgerLines(ledger());
        ASSERT_FALSE(lines.empty());
        const auto r = Fields(lines.back());
        ASSERT_EQ(r.size(), 15u) << lines.back();
        EXPECT_EQ(r[5], c.digitsBet);
        // No text field starts as a formula would (the number fields are numbers).
        for (std::size_t i : {0, 1, 2, 3, 4, 5, 8, 11})
            EXPECT_TRUE(r[i].empty() || std::string("=+-@\t\r").find(r[i][0]) == std::string::npos)
                << lines.back();
    }
}

TEST(LedgerTextFields, AFieldThatStartsAsAFormulaIsMarkedAsText)
{
    stake::LedgerRow r;
    r.lottery = u"=HYPERLINK(1)";
    r.hitOrMiss = u"@x";
    r.unit = u"\tx";
    r.drawTime = u"+1";
    r.position = u"-1";
    r.profitAfter = u"-12.5000"; // a number: a negative profit stays a number
    const std::string line = stake::FormatLedgerRow(r);
    EXPECT_EQ(line, "'=HYPERLINK(1),,'+1,,'-1,,,,'\tx,,-12.5000,'@x,,,\r\n");
}

TEST(LedgerIssueOfTheDay, TheLastDrawOfTheDayGoesIntoItsIssuesDayAlsoWhenTheSummaryFailed)
{
    // The last draw of the day: fetched fine at 00:00:08; with the failure the settlement's
    // second request fails, without it the control run books as usual.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        CycleWorld m{LocalDateTime{Date{2024, 3, 15}, 23, 59, 50, 0}};
        ASSERT_TRUE(m.start());
        m.calibrate();
        if (failing) {
            m.service.fails = [](const Text&, std::int64_t nowMs) {
                const LocalDateTime at = FromEpochMs(nowMs);
                return at.hour == 0 && at.second >= 10 && at.second <= 12;
            };
        }
        m.t.sim.loop.runUntil(ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 0, 13, 0}));
        const auto& files = m.t.sim.dataFiles.contents;
        const Text yesterday = m.t.sim.dataFiles.dataFolder + u"/ledger/HN60-20240315.csv";
        const Text today = m.t.sim.dataFiles.dataFolder + u"/ledger/HN60-20240316.csv";
        EXPECT_EQ(files.count(today), 0u) << "yesterday's last draw went into today's file";
        ASSERT_EQ(files.count(yesterday), 1u);
        const auto lines = stake::CompleteLedgerLines(files.at(yesterday));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("20240315-1440"), std::string::npos) << lines.back();
    }
}

TEST_F(LedgerInCycle, NoBetIsEnteredBehindTheExportsSaveDialog)
{
    f.Cmdzidong.click();
    sim.dialogs.answers = {Text(u"20240315"), Text(u"20240315")};
    sim.fileDialog.answers = {Text(u"/sim/home/export.csv")};
    sim.fileDialog.openForMs = 60'000; // the user looks for a folder from 12:34:20 to 12:35:20
    stake::Cmddaochu_Click(w.t.app);
    EXPECT_GE(sim.loop.nowMs(), w.msAt(12, 35, 20));
    EXPECT_TRUE(w.betClicks().empty()) << "a bet was entered while the export's save dialog was open";
    EXPECT_TRUE(f.automaticMode());
    // Closed, the next period bets again.
    sim.loop.runUntil(w.msAt(12, 36, 50));
    EXPECT_FALSE(w.betClicks().empty());
}

} // namespace
} // namespace tessaly::testing

namespace tessaly::testing {
namespace {

// A crash right after the settlement and a restart within the same period: the ledger file keeps
// one row per issue.
class RestartAfterSettlement : public ::testing::TestWithParam<int>
{};

TEST_P(RestartAfterSettlement, TheFileHoldsOneRowPerIssue)
{
    CycleWorld a{LocalDateTime{Date{2024, 3, 15}, 12, 33, 50, 0}};
    ASSERT_TRUE(a.start());
    a.t.sim.loop.runUntil(a.msAt(12, 34, 11, 900));
    const auto files = a.t.sim.dataFiles.contents;
    CycleWorld b{LocalDateTime{Date{2024, 3, 15}, 12, 34, 11, GetParam()}};
    b.t.sim.dataFiles.contents = files;
    ASSERT_TRUE(b.start());
    b.t.sim.loop.runUntil(b.msAt(12, 34, 20));
    ASSERT_FALSE(b.t.sim.dataFiles.contents.empty());
    const std::string file = b.t.sim.dataFiles.contents.begin()->second;
    std::size_t rows = 0;
    for (const auto& line : stake::CompleteLedgerLines(file))
        rows += line.find("20240315-0754") != std::string::npos;
    EXPECT_EQ(rows, 1u) << file;
}
INSTANTIATE_TEST_SUITE_P(RestartMs, RestartAfterSettlement, ::testing::Values(950, 999));

} // namespace
} // namespace tessaly::testing
