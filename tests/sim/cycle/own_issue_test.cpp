// Each bet settled against the draw of its own issue, with a draw service that misbehaves the way
// real ones do: a history rebuild during the settlement, a stale document, an outage past the
// settlement mark, a code list with a blank after the colon. The truth is the service's: the
// digits it published for each issue, and the bets the betting page received.
#include "backtest/engine.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "sim/backtest/live_run.h"
#include "stake/ledger_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <map>

namespace tessaly::testing {
namespace {

/// A window started at 12:34:20 (lottery 0), calibrated, with the real timers running on
/// virtual time. Issue 0755 (drawn 12:35:00) draws 90906, every other issue 11111.
struct OwnIssue : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    std::unique_ptr<RecordWatcher> records;

    void SetUp() override
    {
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16");
        f.Combo1.setListIndex(0); // 万位: 9 in 0755, 1 elsewhere
        f.Text1.setText(u"9 ");
        f.Text6.setText(u"1");
        f.Tyczq.setText(u"100"); // the digits stay unless a hit renews them
        records = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
    }
    void runUntil(int minute, int second)
    {
        w.t.sim.loop.runFor(w.msAt(12, minute, second) - w.t.sim.clock.nowMs());
    }
    int settled() const { return f.hitTotal + f.missTotal; }
    /// The record lines that name an issue (settled draws), oldest first.
    std::vector<Text> linesOf(TextView period) const
    {
        std::vector<Text> found;
        for (const auto& line : records->lines) {
            if (line.text.starts_with(period))
                found.push_back(line.text);
        }
        return found;
    }
};

// Finding 1: a rebuild of the history between the fetch and the settlement wrote older draws
// into the latest digits, and the 0755 hit was booked as a miss.
TEST_F(OwnIssue, AHistoryRebuildAcrossTheSettlementLeavesTheDrawOfTheIssue)
{
    f.Tjiange.setText(u"30");
    w.t.sim.loop.at(w.msAt(12, 35, 5), [this] { f.Ctj.click(); });
    runUntil(35, 40);
    const std::vector<Text> lines = linesOf(u"0755 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01 9 万")) << ToUtf8(lines[0]);
    EXPECT_EQ(f.hitTotal, 1);
    EXPECT_EQ(f.missStreak, 0);
}

// Finding 2: the 0754 document served for the 0755 request until 0:12 (a cache in front of the
// service) was booked a second time, and the history got a second 0754 line.
TEST_F(OwnIssue, AStaleDocumentIsNoDrawAndTheIssueIsSettledWhenItsOwnArrives)
{
    const std::int64_t from = w.msAt(12, 35, 0);
    const std::int64_t to = w.msAt(12, 35, 12, 500);
    w.service.servedIssue = [from, to](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now >= from && now < to ? Text(u"20240315-0754") : issue;
    };
    runUntil(35, 30);
    EXPECT_TRUE(linesOf(u"0754 ").empty()) << "0754 was settled before the records were watched";
    const std::vector<Text> lines = linesOf(u"0755 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01")) << ToUtf8(lines[0]);
    // The line written at the mark is the failure text; the booking came after it.
    ASSERT_GE(records->lines.size(), 2u);
    EXPECT_EQ(records->lines[0].text, drawdata::kFetchErrorText);
    EXPECT_EQ(records->lines[0].atMs / 1000, w.msAt(12, 35, 11) / 1000);
    EXPECT_EQ(settled(), 1);
    int lines0754 = 0;
    for (const Text& line : Split(f.Ttj.text(), u"\r\n"))
        lines0754 += line.starts_with(u"0754 ") ? 1 : 0;
    EXPECT_LE(lines0754, 1) << ToUtf8(f.Ttj.text());
}

// The ledger row of a draw that was pending (its failure line written at the mark) and settled
// later says so; a draw settled at its mark does not.
TEST_F(OwnIssue, TheLedgerRowOfAPendingThenSettledDrawSaysSo)
{
    const std::int64_t from = w.msAt(12, 35, 0);
    const std::int64_t to = w.msAt(12, 35, 12, 500);
    w.service.servedIssue = [from, to](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now >= from && now < to ? Text(u"20240315-0754") : issue;
    };
    runUntil(36, 30);
    std::map<std::string, std::string> pendingOf; // issue -> pending_then_settled
    for (const auto& [path, bytes] : w.t.sim.dataFiles.contents) {
        for (const std::string& line : stake::CompleteLedgerLines(bytes)) {
            const std::vector<Text> fields = Split(FromUtf8(line), u",");
            ASSERT_EQ(fields.size(), 15u) << line;
            EXPECT_TRUE(pendingOf.emplace(ToUtf8(fields[1]), ToUtf8(fields[13])).second) << line;
        }
    }
    EXPECT_EQ(pendingOf,
              (std::map<std::string, std::string>{{"20240315-0755", "1"}, {"20240315-0756", "0"}}));
}

// Finding 3: with the draw unavailable past the mark, every settlement booked against the frozen
// digits of the last draw while real bets went in.
TEST_F(OwnIssue, AnOutagePastTheMarkBooksNothingSkipsTheBetsAndSettlesInOrderLater)
{
    f.Text1.setText(u"1 "); // 0755 misses (9), the others hit (1)
    const std::int64_t until = w.msAt(12, 37, 20);
    w.service.fails = [until](const Text&, std::int64_t now) {
        return now >= until - 140'000 && now < until;
    };
    f.Cmdzidong.click();
    runUntil(35, 0);
    ASSERT_EQ(w.betClicks().size(), 1u) << "the bet on 0755 at 12:34:35";
    runUntil(37, 19);
    EXPECT_EQ(settled(), 0) << "nothing is booked while its draw is unknown";
    EXPECT_EQ(f.profit.toDouble(), 0.0);
    EXPECT_EQ(w.betClicks().size(), 1u) << "no bet while a settlement is open";
    int held = 0;
    for (const auto& line : records->lines)
        held += Contains(line.text, Text(u" 第0755").append(cycle::kBetHeldForOpenDraw)) ? 1 : 0;
    EXPECT_EQ(held, 2) << "the window says why 0756 and 0757 were not bet, the time and the issue apart";

    runUntil(37, 40);
    // 0755, 0756, 0757 booked once each, in order, each against its own draw.
    std::vector<Text> booked;
    for (const auto& line : records->lines) {
        if (line.text.size() > 20 && IsAsciiDigit(line.text[0]) && line.text[4] == u' ')
            booked.push_back(Left(line.text, 23));
    }
    EXPECT_EQ(booked, (std::vector<Text>{u"0755 12:35:00 90906 挂01", u"0756 12:36:00 11111 中01",
                                         u"0757 12:37:00 11111 中02"}));
    // Money for the one bet entered (0755, a miss of one number at multiple 1), none for the
    // skipped periods.
    EXPECT_NEAR(f.profit.toDouble(), -2.0 / f.unitDivisor, 1e-9);
    // The bet of 12:37:35 carries the stage of the true results (after hits: the first entry).
    runUntil(37, 50);
    ASSERT_EQ(w.betClicks().size(), 2u);
    EXPECT_EQ(f.Text4.text(), u"1");
}

// A failing settlement ends the run of open settlements: after an outage three draws are open
// and the bet position is gone. 0755 books at the row its bet was clicked in; 0756 and 0757 got
// no bet and have no position: each one's box shows at its own tick, never two boxes behind one
// another in a single run.
TEST_F(OwnIssue, AFailingSettlementEndsTheRunAndTheLaterOnesWaitForTheNextTick)
{
    f.Text1.setText(u"1 ");
    const std::int64_t until = w.msAt(12, 37, 20);
    w.service.fails = [until](const Text&, std::int64_t now) {
        return now >= until - 140'000 && now < until;
    };
    f.Cmdzidong.click();
    runUntil(35, 0);
    ASSERT_EQ(w.betClicks().size(), 1u);
    runUntil(37, 19);
    ASSERT_EQ(settled(), 0);
    f.Combo1.setListIndex(-1);
    std::vector<std::int64_t> boxAt;
    w.t.sim.dialogs.onMessage = [&](const auto&) { boxAt.push_back(w.t.sim.clock.nowMs()); };
    runUntil(37, 40);
    ASSERT_GE(boxAt.size(), 2u) << "each failure shows its box";
    for (std::size_t i = 1; i < boxAt.size(); ++i)
        EXPECT_LT(boxAt[i - 1], boxAt[i]) << "one failing settlement per run";
    EXPECT_EQ(linesOf(u"0755 ").size(), 1u) << "the bet on 0755 books at its own row";
    EXPECT_TRUE(linesOf(u"0756 ").empty()) << "a settlement without a position books nothing";
}

// The late booking after "0:15" prepares the bet again: 0755 misses, so 12:35:35 bets stage 2.
TEST_F(OwnIssue, ALateSettlementAfterTheFifteenthSecondPreparesTheBetAgain)
{
    f.Text1.setText(u"1 ");
    const std::int64_t until = w.msAt(12, 35, 20);
    w.service.fails = [until](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now < until;
    };
    f.Cmdzidong.click();
    runUntil(35, 30);
    EXPECT_EQ(f.missTotal, 1);
    EXPECT_EQ(f.Text4.text(), u"2") << "the stage after the miss, prepared again";
    runUntil(35, 50);
    ASSERT_EQ(w.betClicks().size(), 2u);
}

// What happens when the draw stays unavailable: automatic mode stops after a set number of
// periods with a line that names the issue, and the settlement books when the draw comes, with
// the money of the bet the page got before the stop (it was booked as no bet).
TEST_F(OwnIssue, ADrawWithOurBetUnavailableForLongStopsAutomaticModeAndBooksItWhenItComes)
{
    const std::int64_t until = w.msAt(12, 42, 30);
    w.service.fails = [until](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now < until;
    };
    f.Cmdzidong.click();
    runUntil(40, 12);
    EXPECT_FALSE(f.automaticMode());
    int stops = 0;
    for (const auto& line : records->lines)
        stops += Contains(line.text, Text(u"0755").append(cycle::kStopOpenDraw)) ? 1 : 0;
    EXPECT_EQ(stops, 1);
    // The page got the 0755 bet before the stop; its draw did not come in time, so it holds the
    // draws behind it no longer: they book at once, each once, and 0755 books nothing yet.
    ASSERT_EQ(w.betClicks().size(), 1u);
    EXPECT_EQ(settled(), 5) << "0756 … 0760";
    EXPECT_TRUE(linesOf(u"0755 ").empty());
    EXPECT_TRUE(f.profit.isZero());
    // Its document comes at 12:42:30: the bet books once, at the published digits (9 at 万位
    // against the bet "9", a hit at multiple 1), and the draws go on, each once.
    runUntil(43, 40);
    EXPECT_EQ(linesOf(u"0755 ").size(), 1u);
    EXPECT_EQ(settled(), 8) << "0756 … 0763, each once: the given-up draw moves no streak";
    const double netWin = (ToDouble(f.Tjiangjin.text()).value_or(0) - 2.0) / f.unitDivisor;
    EXPECT_NEAR(f.profit.toDouble(), netWin, 1e-9);
}

// A bet entered by hand while automatic mode is off, on an issue whose draw the service never
// publishes: there is no automatic mode to stop, and the draws after it must still be booked,
// each against its own document, as the loop books every draw whether or not automatic mode is on.
TEST_F(OwnIssue, AManualBetWhoseDrawNeverComesHoldsNoLaterDraw)
{
    w.service.fails = [](const Text& issue, std::int64_t) { return Right(issue, 4) == u"0755"; };
    w.t.sim.loop.at(w.msAt(12, 34, 30), [this] { f.cmdtest.click(); });
    runUntil(35, 0);
    ASSERT_EQ(w.betClicks().size(), 1u) << "the bet on 0755 by hand";
    ASSERT_FALSE(f.automaticMode());
    // A second bet by hand on 0759 (drawn and published 11111, a miss of "9").
    w.t.sim.loop.at(w.msAt(12, 38, 30), [this] { f.cmdtest.click(); });
    runUntil(46, 30);
    ASSERT_EQ(w.betClicks().size(), 2u);
    EXPECT_EQ(linesOf(u"0759 ").size(), 1u) << "a bet the page got on a published draw is never booked";
    // 0756 ... 0766 were drawn and published (11111): each is booked once.
    std::string shown;
    for (const auto& line : records->lines)
        shown += ToUtf8(line.text) + "\n";
    EXPECT_EQ(linesOf(u"0766 ").size(), 1u) << "the draws after the lost one are never booked:\n" << shown;
    EXPECT_GE(settled(), 10);
}

// The draw of a bet the page got comes after the stop it caused: the page paid the bet and got
// its prize, so the ledger must book it once, with its money, when the document finally comes.
TEST_F(OwnIssue, ADrawThatComesAfterTheStopStillBooksTheBetThePageGot)
{
    const std::int64_t until = w.msAt(12, 41, 30); // published six periods late
    w.service.fails = [until](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now < until;
    };
    f.Cmdzidong.click();
    runUntil(43, 40);
    ASSERT_EQ(w.betClicks().size(), 1u);
    EXPECT_FALSE(f.automaticMode());
    // 0755 drew 9 at 万位 against the bet "9": a hit of one number at multiple 1.
    EXPECT_EQ(linesOf(u"0755 ").size(), 1u) << "the bet the page got is never booked";
    const double netWin = (ToDouble(f.Tjiangjin.text()).value_or(0) - 2.0) / f.unitDivisor;
    EXPECT_NEAR(f.profit.toDouble(), netWin, 1e-9);
}

// A draw without a bet of ours whose document fails at its mark and again at the next draw's
// mark, and comes a second later, is passed over: booked after the next bet was prepared it would
// move the stage under that bet, and holding the next draws for it would hold betting behind a
// draw with no bet of ours. It books nothing, and the records box says so once, at the "0:15"
// preparation after its mark.
TEST_F(OwnIssue, ADrawWithoutABetThatComesASecondLateIsPassedOverAndSaidOnce)
{
    const std::int64_t until = w.msAt(12, 36, 11) + 600;
    w.service.fails = [until](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now < until;
    };
    runUntil(37, 30);
    ASSERT_EQ(linesOf(u"0756 ").size(), 1u);
    EXPECT_TRUE(linesOf(u"0756 ")[0].starts_with(u"0756 12:36:00 11111 ")) << "the published digits";
    EXPECT_TRUE(linesOf(u"0755 ").empty()) << "booked after 0756, out of issue order";
    EXPECT_EQ(settled(), 2) << "0756, 0757";
    std::vector<std::int64_t> saidAt;
    for (const auto& line : records->lines) {
        if (Contains(line.text, Text(u" 第0755").append(cycle::kDrawPassedOver)))
            saidAt.push_back(line.atMs);
    }
    ASSERT_EQ(saidAt.size(), 1u) << "the window says once that 0755 was passed over";
    EXPECT_GE(saidAt[0], w.msAt(12, 35, 15)) << "at the preparation after its mark";
    EXPECT_LT(saidAt[0], w.msAt(12, 35, 16)) << "at the preparation after its mark";
}

// The same late draw in a run of automatic mode whose zero entries leave periods without a bet:
// the draw is passed over as the backtest passes over a draw its store lacks. The truth is the
// service's published history with that draw missing, replayed by the engine: the bets the page
// got (digits, row and typed multiple) are the engine's, and the records box is its record,
// the passed-over lines included.
TEST(LateDrawWithoutABet, TheBetsAfterItAreTheBacktestsOverTheHistoryWithoutIt)
{
    LiveCase c;
    c.seed = 29;
    c.afterStop = {backtest::AfterStop::Kind::Restart, 1};
    c.periods = 90;
    c.configure = [](window::Form1& f) {
        f.Tbts.setText(u"1,0,2,0,4,8");
        f.Text6.setText(u"5");
        f.Tyczq.setText(u"2");
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
    };
    c.late = {5, 29}; // 0127 a hit, 0151 a miss, each in a period of a zero entry
    c.missing = {46}; // 0168, never published: passed over the same way
    const LiveRun live = RunLive(c);
    ASSERT_TRUE(live.rulesError.empty()) << ToUtf8(live.rulesError);
    const std::vector<Text> passed{u"0127", u"0151", u"0168"};
    const auto periodOf = [](const PageBet& bet) {
        return Right(drawdata::RunningIssueId(drawdata::PeriodLength{1, 1440}, FromEpochMs(bet.atMs)), 4);
    };
    for (const PageBet& bet : live.pageBets) {
        ASSERT_TRUE(std::find(passed.begin(), passed.end(), periodOf(bet)) == passed.end())
            << "the page got a bet on " << ToUtf8(periodOf(bet)) << ": the case needs draws without one";
    }

    backtest::ReplayOptions options;
    options.keepRecordLines = true;
    const backtest::SeedResult replay =
        backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, c.seed, options);
    // The bets the page got, against the engine's bets: the issue, the digits, the row and the
    // multiple.
    std::vector<std::string> engineBets;
    for (const Text& line : replay.recordLines) {
        const std::vector<Text> fields = Split(line, u" ");
        if (fields.size() == 9 && fields[0].size() == 4 && fields[6] == u"1")
            engineBets.push_back(ToUtf8(fields[0] + u" " + fields[4] + u" " + fields[5] + u" x" +
                                        FormatInt(ToInt16(fields[7]).value_or(-1))));
    }
    std::vector<std::string> pageBets;
    static constexpr TextView kRows = u"万千百十个";
    for (const PageBet& bet : live.pageBets) {
        Text digits = bet.digits;
        std::sort(digits.begin(), digits.end());
        const Text row =
            bet.row >= 0 && bet.row < 5 ? Text(1, kRows[static_cast<std::size_t>(bet.row)]) : u"?";
        pageBets.push_back(ToUtf8(periodOf(bet) + u" " + digits + u" " + row + u" x" + bet.multiple));
    }
    EXPECT_GT(pageBets.size(), 40u);
    EXPECT_EQ(pageBets, engineBets);
    EXPECT_EQ(live.lines, replay.recordLines) << "the records box is the engine's record";

    // Each passed-over draw: no booking, and one line that names it.
    for (const Text& period : passed) {
        int booked = 0;
        int said = 0;
        for (const Text& line : live.lines) {
            booked += line.starts_with(period + u" ") ? 1 : 0;
            said += Contains(line, u" 第" + period + Text(cycle::kDrawPassedOver)) ? 1 : 0;
        }
        EXPECT_EQ(booked, 0) << ToUtf8(period);
        EXPECT_EQ(said, 1) << ToUtf8(period);
    }
}

/// The bets of a replay's record lines: issue, digits, row and multiple, as the page shows them.
std::vector<std::string> EngineBets(const backtest::SeedResult& replay)
{
    std::vector<std::string> bets;
    for (const Text& line : replay.recordLines) {
        const std::vector<Text> fields = Split(line, u" ");
        if (fields.size() == 9 && fields[0].size() == 4 && fields[6] == u"1")
            bets.push_back(ToUtf8(fields[0] + u" " + fields[4] + u" " + fields[5] + u" x" +
                                  FormatInt(ToInt16(fields[7]).value_or(-1))));
    }
    return bets;
}

/// The bets the page got in a live run, in the same form.
std::vector<std::string> PageBetsOf(const LiveRun& live)
{
    std::vector<std::string> bets;
    static constexpr TextView kRows = u"万千百十个";
    for (const PageBet& bet : live.pageBets) {
        Text digits = bet.digits;
        std::sort(digits.begin(), digits.end());
        const Text row =
            bet.row >= 0 && bet.row < 5 ? Text(1, kRows[static_cast<std::size_t>(bet.row)]) : u"?";
        const int minutes = live.rules.timing.periodMinutes;
        const Text period = Right(
            drawdata::RunningIssueId(drawdata::PeriodLength{minutes, 1440 / minutes}, FromEpochMs(bet.atMs)),
            4);
        bets.push_back(ToUtf8(period + u" " + digits + u" " + row + u" x" + bet.multiple));
    }
    return bets;
}

/// Lists side by side, one entry a line, from the first entry where any two differ.
std::string Columns(std::initializer_list<const std::vector<std::string>*> lists)
{
    std::size_t rows = 0;
    std::size_t from = std::numeric_limits<std::size_t>::max();
    for (const auto* list : lists) {
        rows = std::max(rows, list->size());
        for (const auto* other : lists) {
            const auto diff = std::mismatch(list->begin(), list->end(), other->begin(), other->end());
            from = std::min<std::size_t>(from, static_cast<std::size_t>(diff.first - list->begin()));
        }
    }
    std::string out;
    for (std::size_t i = from; i < rows; ++i) {
        for (const auto* list : lists)
            out += (i < list->size() ? (*list)[i] : std::string("-")) + " | ";
        out += "\n";
    }
    return out;
}

// A draw without a bet of ours (a zero entry) whose document comes after its mark. Booked after
// the next period's bet was prepared, it would move the stage of the bets after it: after 0:35
// the bet already on the page was staged without it; before, the bet would be prepared again,
// its digits drawn at that moment rather than at "0:15". So a document that has not come by
// the "0:15" preparation is passed over then, as the backtest passes over a draw its history
// lacks, and the records box is the backtest's over the history without it; one that comes by
// then books, and the bets are the backtest's over the history the service published.
TEST(LateDrawWithoutABet, ComingAfterTheNextBetIsPreparedTheBetsAfterItAreTheBacktestsOverOneHistory)
{
    struct Row
    {
        const char* when;
        int lottery;
        std::size_t period; ///< replayed period of the late draw, one without a bet of ours
        std::int64_t afterNextSettleMs;
        bool passedOver;
    };
    // One-minute: 0127 (0:13, 0:15, 0:20 and 0:40 are 58, 56, 51 and 31 s before the next
    // settlement tick). Five-minute: 0029 (2:00 into the next period is 191 s before it).
    const Row rows[] = {
        {"one-minute, at 0:13, before the next bet is prepared", 0, 5, -58'000, false},
        {"one-minute, at the tick of the next bet's preparation", 0, 5, -56'000, false},
        {"one-minute, 0.1 s after the next bet's preparation", 0, 5, -55'900, true},
        {"one-minute, at 0:20, after the next bet was prepared", 0, 5, -51'050, true},
        {"one-minute, at 0:40, after the next bet", 0, 5, -31'050, true},
        {"one-minute, at the next draw's settlement tick", 0, 5, 0, true},
        {"five-minute, at 0:13, before the next bet is prepared", 2, 3, -298'000, false},
        {"five-minute, at 2:00, after the next bet", 2, 3, -191'050, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        LiveCase c;
        c.lottery = row.lottery;
        c.seed = 29;
        c.afterStop = {backtest::AfterStop::Kind::Restart, 1};
        c.periods = 40;
        c.configure = [](window::Form1& f) {
            f.Tbts.setText(u"1,0,2,0,4,8");
            f.Text6.setText(u"5");
            f.Tyczq.setText(u"2");
            f.Textshang.setText(u"100000");
            f.Textxia.setText(u"100000");
        };
        c.late = {row.period};
        c.lateAfterNextSettleMs = row.afterNextSettleMs;
        const LiveRun live = RunLive(c);
        ASSERT_TRUE(live.rulesError.empty()) << ToUtf8(live.rulesError);
        const std::string late =
            ToUtf8(Right(live.published[live.publishedHistoryDraws + row.period].issue, 4));
        const std::vector<std::string> page = PageBetsOf(live);
        for (const std::string& bet : page)
            ASSERT_FALSE(bet.starts_with(late + " "))
                << "the case needs " << late << " without a bet of ours";

        backtest::ReplayOptions options;
        options.keepRecordLines = true;
        const std::vector<std::string> withIt = EngineBets(
            backtest::ReplaySeed(live.rules, live.published, live.publishedHistoryDraws, c.seed, options));
        const backtest::SeedResult replayWithout =
            backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, c.seed, options);
        const std::vector<std::string> withoutIt = EngineBets(replayWithout);
        ASSERT_NE(withIt, withoutIt) << "the case needs " << late << " to move the stakes after it";
        EXPECT_TRUE(page == withIt || page == withoutIt) << "page, with " << late << ", without it:\n"
                                                         << Columns({&page, &withIt, &withoutIt});
        EXPECT_EQ(page, row.passedOver ? withoutIt : withIt);
        int said = 0;
        for (const Text& line : live.lines)
            said += Contains(line, u" 第" + FromUtf8(late) + Text(cycle::kDrawPassedOver)) ? 1 : 0;
        EXPECT_EQ(said, row.passedOver ? 1 : 0);
        if (row.passedOver) {
            EXPECT_EQ(live.lines, replayWithout.recordLines) << "the records box is the engine's record";
        }
    }
}

// A multiple the booking cannot hold (50000 x 50000, past the 32-bit range), typed into the
// digit-only boxes and bet by hand: the entry types it and the page gets the bet, so the
// settlement must book it, or the entry must refuse it.
TEST_F(OwnIssue, ABetThePageGotAtAHugeMultipleIsBookedOrNeverEntered)
{
    f.Text4.setText(u"50000");
    f.Text5.setText(u"50000");
    w.t.sim.loop.at(w.msAt(12, 34, 30), [this] { f.cmdtest.click(); });
    runUntil(35, 30);
    if (w.betClicks().empty())
        return; // refused at the entry: nothing to book
    EXPECT_EQ(linesOf(u"0755 ").size(), 1u) << "the page got the bet on 0755, the ledger has no line of it";
}

// "code": "9,0,9,0,6" with a blank after the colon is valid JSON: the settlement books the
// published digits at its own mark, once.
TEST_F(OwnIssue, ABlankAfterTheColonIsReadAsThePublishedDraw)
{
    const std::int64_t to = w.msAt(12, 35, 13);
    w.service.codeMember = [to](const Text& issue, std::int64_t now, const std::string& member) {
        return Right(issue, 4) == u"0755" && now < to ? "\"code\": \"9,0,9,0,6\"" : member;
    };
    runUntil(35, 30);
    const std::vector<Text> lines = linesOf(u"0755 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01")) << ToUtf8(lines[0]);
    EXPECT_EQ(settled(), 1);
}

} // namespace
} // namespace tessaly::testing
