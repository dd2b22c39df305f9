// The ledger file: a simulated day's files against the records box line by line, the repair of
// a file torn at any byte, and the export of a day range.
#include "../cycle/simulated_day.h"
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
        ASSERT_EQ(r.size(), 14u) << i;
        const auto parts = Split(drawLines[i], u" ");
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
        EXPECT_EQ(r[12], parts[6] == u"1" ? "0" : "1");
        EXPECT_EQ(r[7], ToUtf8(parts[7]));
        EXPECT_EQ(r[9], ToUtf8(parts[8]));
        EXPECT_EQ(r[13], "0");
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
            ASSERT_EQ(Fields(now.substr(at, nl - 1 - at)).size(), 14u);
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

} // namespace
} // namespace tessaly::testing
