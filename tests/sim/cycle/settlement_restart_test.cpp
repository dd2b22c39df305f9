// A restart books nothing a process before it booked: a bet whose settlement wrote its ledger
// row is neither put back nor booked again, and the draw just settled is not settled twice. The
// ledger row goes in before the settled line, so a kill between the record line and the ledger
// row leaves the bet to book once after the restart. The truth is the outside world's: the
// page's bets as the sim input recorded them, the published digits and the rows on disk.
#include "cycle/cycle_loop.h"
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"
#include "stake/ledger_file.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace tessaly::testing {
namespace {

/// Started at `at` and calibrated, betting "9" on 万位 at 厘; issue 0755 (drawn 12:35:00) draws
/// 90906, a hit, every other issue 11111.
struct RestartWorld
{
    explicit RestartWorld(LocalDateTime at = LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}) : w(at) {}
    CycleWorld w;
    window::Form1& f = w.t.form;
    std::unique_ptr<RecordWatcher> records;

    /// Starts from the disk `from` left, when given: the settings, the state and the data folder.
    /// A process always starts on the first lottery; `lottery` is then selected, as by the user.
    void start(const RestartWorld* from = nullptr, int lottery = 0)
    {
        if (from)
            w.takeDiskOf(from->w);
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
        ASSERT_TRUE(w.start());
        w.betNineOnWan(lottery);
        records = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
    }
    void runUntilMs(std::int64_t ms) { w.t.sim.loop.runUntil(ms); }
    /// The rows of the issue in the ledger files on disk.
    int ledgerRowsOf(const std::string& issue) const { return LedgerRowsOf(w.t.sim, issue); }
    std::string all() const { return records ? records->timed() : ToUtf8(f.Text2.text()); }
};

/// The page's bets before `beforeMs` booked at 厘 against the digits the service published for
/// their lottery `feed` (the window's, unless given).
Decimal PageProfit(const RestartWorld& t, std::int64_t beforeMs, std::optional<Text> feed = std::nullopt)
{
    return testing::PageProfit(t.w, t.f, beforeMs, std::move(feed));
}

// The bet on 0755 is settled at 12:35:10 (its ledger row and settled line on disk); a kill at
// each moment after it and a restart 10 s later, still in the period of 0755's settlement or
// the next, books it again nowhere.
TEST(SettlementRestart, ARestartAfterTheSettlementBooksTheBetNoMore)
{
    const int killedAtMs[][2] = {{35, 11'500}, {35, 20'000}, {35, 50'000}, {36, 5'000}};
    for (const auto& [minute, ms] : killedAtMs) {
        SCOPED_TRACE(std::to_string(minute) + ":" + std::to_string(ms));
        RestartWorld killed;
        killed.start();
        killed.f.Cmdzidong.click();
        killed.w.t.sim.loop.at(killed.w.msAt(12, 34, 45), [&killed] { killed.f.Cmdstop.click(); });
        killed.runUntilMs(killed.w.msAt(12, minute, 0) + ms);
        ASSERT_EQ(killed.w.betClicks().size(), 1u);
        ASSERT_EQ(killed.ledgerRowsOf("20240315-0755"), 1) << killed.all();
        ASSERT_EQ(killed.f.profit, PageProfit(killed, killed.w.msAt(12, 35, 0)));

        const std::int64_t restartMs = killed.w.msAt(12, minute, 0) + ms + 10'000;
        RestartWorld again{FromEpochMs(restartMs)};
        again.start(&killed);
        again.runUntilMs(restartMs + 5'000);
        EXPECT_TRUE(again.f.profit.isZero()) << "0755 booked again after the restart:\n" << again.all();
        EXPECT_EQ(again.ledgerRowsOf("20240315-0755"), 1) << again.all();
    }
}

/// Takes a copy of the disk when the `nth` record line of `period` is written (the first, unless
/// given): a kill after that bet's booking, before its ledger row and its settled line.
class KillAtRecordLine final : public window::ControlObserver
{
public:
    KillAtRecordLine(RestartWorld& t, Text period, int nth = 1) : t_(t), period_(std::move(period)), nth_(nth)
    {
        t.f.Text2.setObserver(this);
    }
    ~KillAtRecordLine() override { t_.f.Text2.setObserver(nullptr); }
    void controlChanged(window::Control&) override
    {
        const Text& text = t_.f.Text2.text();
        if (disk || text == last_)
            return;
        last_ = text;
        if (text.starts_with(period_) && ++seen_ == nth_) {
            disk = std::make_unique<RestartWorld>();
            disk->w.takeDiskOf(t_.w);
        }
    }
    std::unique_ptr<RestartWorld> disk;

private:
    RestartWorld& t_;
    Text period_;
    int nth_;
    int seen_ = 0;
    Text last_;
};

// Killed as 0755's record line is written, restarted at 12:36:30: the bet the page got is in
// no ledger row yet and no settled line says it was settled, so it books once, on 0755's draw.
TEST(SettlementRestart, AKillBeforeTheLedgerRowLeavesTheBetToBookOnce)
{
    RestartWorld killed;
    killed.start();
    killed.records.reset(); // the kill watches the records box
    KillAtRecordLine kill(killed, u"0755 ");
    killed.f.Cmdzidong.click();
    killed.runUntilMs(killed.w.msAt(12, 35, 20));
    ASSERT_TRUE(kill.disk);
    ASSERT_EQ(kill.disk->ledgerRowsOf("20240315-0755"), 0) << "the ledger row goes in after the record line";

    RestartWorld again{LocalDateTime{Date{2024, 3, 15}, 12, 36, 30, 0}};
    again.start(kill.disk.get());
    again.runUntilMs(again.w.msAt(12, 37, 30));
    EXPECT_EQ(again.ledgerRowsOf("20240315-0755"), 1) << again.all();
    EXPECT_EQ(again.f.profit, PageProfit(killed, killed.w.msAt(12, 35, 0))) << again.all();
}

// The state folder refuses writes from 12:35:05 to 12:35:30, across 0755's settlement: its
// ledger row goes in, its settled line does not. The user is told, the line is written once the
// folder takes it, and a restart at 12:36:30 books 0755 no more, also when the line never
// reached the disk (a kill right after the ledger row).
TEST(SettlementRestart, ASettledLineThatCannotBeWrittenIsSaidAndTriedAgain)
{
    RestartWorld killed;
    killed.start();
    killed.f.Cmdzidong.click();
    killed.w.t.sim.loop.at(killed.w.msAt(12, 35, 5), [&killed] { killed.w.t.sim.state.failWrites = true; });
    killed.runUntilMs(killed.w.msAt(12, 35, 29));
    ASSERT_EQ(killed.ledgerRowsOf("20240315-0755"), 1);
    const bool said =
        std::any_of(killed.records->lines.begin(), killed.records->lines.end(),
                    [](const auto& l) { return l.text.find(u"结算记录无法写入") != Text::npos; });
    EXPECT_TRUE(said) << killed.all();

    // The line never written: the ledger row alone keeps the restart from booking it again.
    RestartWorld early{LocalDateTime{Date{2024, 3, 15}, 12, 36, 30, 0}};
    early.start(&killed);
    early.runUntilMs(early.w.msAt(12, 37, 30));
    EXPECT_EQ(early.ledgerRowsOf("20240315-0755"), 1) << early.all();
    EXPECT_TRUE(early.f.profit.isZero()) << early.all();

    killed.w.t.sim.state.failWrites = false;
    killed.runUntilMs(killed.w.msAt(12, 35, 32));
    bool written = false;
    for (const auto& [name, bytes] : killed.w.t.sim.state.files)
        written = written || (name.starts_with(u"settled-") &&
                              bytes.find("20240315-0755\tsettled") != std::string::npos);
    EXPECT_TRUE(written) << "the settled line is tried again once the folder takes it";
}

/// The rows of the issue in the ledger file of lottery `feed` on disk.
int LedgerRowsIn(const RestartWorld& t, const Text& feed, const std::string& issue)
{
    const std::string file = ToUtf8(stake::LedgerFileName(feed, Date{2024, 3, 15}));
    int n = 0;
    for (const auto& [path, bytes] : t.w.t.sim.dataFiles.contents) {
        if (!ToUtf8(path).ends_with(file))
            continue;
        for (std::size_t at = bytes.find(issue); at != std::string::npos; at = bytes.find(issue, at + 1))
            ++n;
    }
    return n;
}

// A bet on another lottery than the first, killed before its settlement: the restarted process
// starts on the first lottery, and the bet still books once, against its own lottery's draw and
// into that lottery's ledger file. A one-minute lottery (its 0755 a hit, settled at once after
// the restart) and the five-minute one (its 0152 a miss, due at 12:40:11 after a restart at
// 12:38:30).
TEST(SettlementRestart, ABetOnAnotherLotteryThanTheFirstBooksOnItsOwnDrawAfterARestart)
{
    struct Case
    {
        int lottery;
        int killMinute, killSecond, restartMinute, restartSecond, untilMinute;
        std::string issue;
    };
    for (const Case& c :
         {Case{1, 35, 5, 35, 30, 37, "20240315-0755"}, Case{2, 38, 0, 38, 30, 41, "20240315-0152"}}) {
        SCOPED_TRACE(c.issue);
        RestartWorld killed;
        killed.start(nullptr, c.lottery);
        const Text feed = killed.f.feedName;
        killed.f.Cmdzidong.click();
        killed.runUntilMs(killed.w.msAt(12, c.killMinute, c.killSecond));
        ASSERT_EQ(killed.w.betClicks().size(), 1u) << killed.all();
        ASSERT_EQ(LedgerRowsIn(killed, feed, c.issue), 0) << killed.all();
        const Decimal page = PageProfit(killed, killed.w.msAt(12, c.killMinute, c.killSecond));

        RestartWorld again{LocalDateTime{Date{2024, 3, 15}, 12, c.restartMinute, c.restartSecond, 0}};
        again.start(&killed);
        ASSERT_NE(again.f.feedName, feed) << "a process starts on the first lottery";
        again.runUntilMs(again.w.msAt(12, c.untilMinute, 0));
        EXPECT_EQ(LedgerRowsIn(again, feed, c.issue), 1) << again.all();
        EXPECT_EQ(again.f.profit, page) << again.all();
    }
}

// Two bets on one issue (手动 at 12:35:20 and at 12:35:40, both on 0756): each books its money
// and its ledger row, in one process and across a kill at any moment around their settlement:
// before it (12:36:05), and as the second bet's record line is written (the first one's row and
// settled line on the disk, the second's not).
TEST(SettlementRestart, TwoBetsOnOneIssueBookEachOnceAlsoAcrossARestart)
{
    RestartWorld one;
    one.start();
    one.records.reset();
    KillAtRecordLine second(one, u"0756 ", 2); // watches the records box in their place
    for (const int s : {20, 40})
        one.w.t.sim.loop.at(one.w.msAt(12, 35, s), [&one] { one.f.cmdtest.click(); });
    one.runUntilMs(one.w.msAt(12, 37, 30));
    ASSERT_EQ(PageBets(one.w.t.sim.input.events()).size(), 2u);
    const Decimal page = PageProfit(one, one.w.msAt(12, 37, 0));
    EXPECT_EQ(one.f.profit, page) << one.all();
    EXPECT_EQ(one.ledgerRowsOf("20240315-0756"), 2) << one.all();
    ASSERT_TRUE(second.disk) << one.all();
    ASSERT_EQ(second.disk->ledgerRowsOf("20240315-0756"), 1);

    RestartWorld killed;
    killed.start();
    for (const int s : {20, 40})
        killed.w.t.sim.loop.at(killed.w.msAt(12, 35, s), [&killed] { killed.f.cmdtest.click(); });
    killed.runUntilMs(killed.w.msAt(12, 36, 5));
    RestartWorld before{LocalDateTime{Date{2024, 3, 15}, 12, 36, 8, 0}};
    before.start(&killed);
    before.runUntilMs(before.w.msAt(12, 37, 30));
    EXPECT_EQ(before.ledgerRowsOf("20240315-0756"), 2) << before.all();
    EXPECT_EQ(before.f.profit, page) << before.all();

    // Killed between the two: the restart books the second bet alone.
    RestartWorld between{LocalDateTime{Date{2024, 3, 15}, 12, 36, 30, 0}};
    between.start(second.disk.get());
    between.runUntilMs(between.w.msAt(12, 37, 30));
    EXPECT_EQ(between.ledgerRowsOf("20240315-0756"), 2) << between.all();
    const std::vector<PageBet> bets = PageBets(one.w.t.sim.input.events());
    EXPECT_EQ(between.f.profit, PageBooking(bets[1], false, *Decimal::Parse(u"0.002"),
                                            *Decimal::Parse(between.f.Tjiangjin.text())))
        << between.all();
}

// A bet on 20240315-1440 (drawn at midnight) whose document the service withholds until 00:30:
// the process is stopped and killed at 00:20, restarted at 00:20:10, and the bet still books,
// once, on its own draw, when the document comes; the draws after it follow in order.
TEST(SettlementRestart, APendingBetAcrossMidnightBooksAfterARestartOnTheNextDay)
{
    const auto withhold = [](RestartWorld& t) {
        t.w.service.fails = [](const Text& issue, std::int64_t now) {
            return Right(issue, 4) == u"1440" &&
                   now < ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 30, 0, 0});
        };
    };
    RestartWorld killed{LocalDateTime{Date{2024, 3, 15}, 23, 59, 20, 0}};
    killed.start();
    withhold(killed);
    killed.f.Cmdzidong.click();
    killed.runUntilMs(ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 0, 5, 0}));
    ASSERT_EQ(killed.w.betClicks().size(), 1u);
    killed.f.Cmdstop.click();
    killed.runUntilMs(ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 20, 0, 0}));
    ASSERT_EQ(killed.ledgerRowsOf("20240315-1440"), 0) << killed.all();
    const Decimal page = PageProfit(killed, ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 0, 0, 0}));

    RestartWorld again{LocalDateTime{Date{2024, 3, 16}, 0, 20, 10, 0}};
    again.start(&killed);
    withhold(again);
    again.runUntilMs(ToEpochMs(LocalDateTime{Date{2024, 3, 16}, 0, 31, 0, 0}));
    EXPECT_EQ(again.ledgerRowsOf("20240315-1440"), 1) << again.all();
    EXPECT_EQ(again.f.profit, page) << again.all();
}

} // namespace
} // namespace tessaly::testing
