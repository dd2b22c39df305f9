// Every bet the page got books once: two bets on one issue, another lottery's open bet, failures
// inside one issue's bets, restarts on the first lottery. The truth is the outside world's: the page's bets
// as the sim input recorded them and the digits the sim draw service published.
#include "bets_world.h"
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

using World = BetsWorld;

// Two bets on 0756, the automatic one first, and the page's money after them reaches the
// stop-loss: nine digits (a miss, 0.036 at multiple 2) and "1" (a hit, +0.0354) in either order
// make -0.0006, past 0.0005, whichever way the draw counts; two misses make exactly 0.044. The
// run must stop: the page gets no bet on 0757 or later.
TEST(EveryBetOfAnIssue, TheStopLossReachedByTheBetsOfAnIssueStopsTheRunWhateverEachDid)
{
    struct Case
    {
        const char16_t* automatic;
        const char16_t* byHand;
        const char16_t* stopLoss;
        const char16_t* profit;
    };
    for (const Case& c : {Case{u"0 2 3 4 5 6 7 8 9 ", u"1 ", u"0.0005", u"-0.0006"},
                          Case{u"1 ", u"0 2 3 4 5 6 7 8 9 ", u"0.0005", u"-0.0006"},
                          Case{u"0 2 3 4 5 6 7 8 9 ", u"2 3 ", u"0.044", u"-0.044"}}) {
        SCOPED_TRACE(ToUtf8(Text(c.automatic)) + "/" + ToUtf8(Text(c.byHand)));
        World t;
        t.start();
        t.f.Textxia.setText(c.stopLoss);
        t.twoBetsOn0756(c.automatic, c.byHand);
        t.runUntil(12, 36, 30);
        ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 2u) << t.all();
        ASSERT_EQ(t.ledgerRowsOf("20240315-0756"), 2) << t.all();
        // The money is right (at multiple 2: the flag-0 miss of 0755 moved the stage)...
        ASSERT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 36, 0))) << t.all();
        ASSERT_EQ(t.f.profit, *Decimal::Parse(c.profit)) << t.all();
        t.runUntil(12, 38, 0);
        // ...and the stop-loss was reached by it: no further bet may reach the page.
        EXPECT_EQ(t.pageBetsBetween(t.w.msAt(12, 36, 11), t.w.msAt(12, 38, 0)), 0u)
            << "bets entered past the stop-loss:\n"
            << t.all();
    }
}

// A bet on the five-minute lottery (0152, due 12:40:11), then the switch to the first lottery
// at 12:36:30 with automatic mode on. The service never has the five-minute lottery's 0152.
// The window's own lottery must go on betting every minute: its draws are all published.
TEST(EveryBetOfAnIssue, AnotherLotterysWithheldDrawHoldsUpNoneOfTheWindowsBets)
{
    World t;
    t.start(2);
    t.w.service.fails = [](const Text& issue, std::int64_t) { return issue == u"20240315-0152"; };
    t.f.Cmdzidong.click();
    t.at(12, 36, 30, [&t] {
        t.f.Combo2.setListIndex(0);
        // The first lottery's settings file is missing: the user sets the points again.
        t.w.calibrate();
        t.f.Tbts.setText(u"1,2,4,8,16");
        t.f.Text6.setText(u"1");
        t.f.Text1.setText(u"1 ");
    });
    t.runUntil(12, 44, 0);
    ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 1u) << t.all();
    ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 37, 0), t.w.msAt(12, 40, 0)), 3u) << t.all();
    // 12:40:35, 12:41:35, 12:42:35, 12:43:35: one bet a minute on the window's lottery.
    EXPECT_EQ(t.pageBetsBetween(t.w.msAt(12, 40, 0), t.w.msAt(12, 44, 0)), 4u)
        << "the window's bets held up by the other lottery's draw:\n"
        << t.all();
}

// Two bets by hand on 0756: "1" (a hit) and then "2 3" (a miss). The user has emptied the
// prize box before the settlement, so the hit cannot be priced and its settlement fails. The
// miss needs no prize: the bet the page got must still be booked, as it is when the two were
// entered the other way round.
TEST(EveryBetOfAnIssue, AFailingFirstBetOfAnIssueDoesNotSwallowTheSecond)
{
    for (const bool hitFirst : {false, true}) {
        SCOPED_TRACE(hitFirst ? "hit first" : "miss first");
        World t;
        t.start();
        t.at(12, 35, 20, [&t, hitFirst] {
            t.f.Text1.setText(hitFirst ? u"1 " : u"2 3 ");
            t.f.cmdtest.click();
        });
        t.at(12, 35, 40, [&t, hitFirst] {
            t.f.Text1.setText(hitFirst ? u"2 3 " : u"1 ");
            t.f.cmdtest.click();
        });
        t.at(12, 36, 5, [&t] { t.f.Tjiangjin.setText(u""); });
        t.runUntil(12, 36, 30);
        ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 2u) << t.all();
        EXPECT_EQ(t.ledgerRowsOf("20240315-0756"), 1) << t.all();
        // The miss as the page got it, against the published 1.
        Decimal miss;
        for (const PageBet& b : PageBets(t.w.t.sim.input.events()))
            if (b.digits == u"23")
                miss = PageBooking(b, false, *Decimal::Parse(u"0.002"), *Decimal::Parse(u"19.70"));
        EXPECT_FALSE(miss.isZero());
        EXPECT_EQ(t.f.profit, miss) << t.all();
    }
}

// Two bets by hand on the five-minute lottery's 0152 (due 12:40:11), the process killed at
// 12:38:00 and restarted at 12:38:30 on the first lottery: both bets book, once each, into the
// five-minute lottery's ledger file.
TEST(EveryBetOfAnIssue, TwoBetsOnAnotherLotteryBookBothAfterARestartOnTheFirst)
{
    World killed;
    killed.start(2);
    for (const int s : {20, 40})
        killed.at(12, 36, s, [&killed] { killed.f.cmdtest.click(); });
    killed.runUntil(12, 38, 0);
    ASSERT_EQ(killed.pageBetsBetween(killed.w.msAt(12, 36, 0), killed.w.msAt(12, 37, 0)), 2u) << killed.all();
    const Decimal page = killed.pageProfit(killed.w.msAt(12, 38, 0));

    World again{LocalDateTime{Date{2024, 3, 15}, 12, 38, 30, 0}};
    again.w.takeDiskOf(killed.w);
    again.start();
    again.runUntil(12, 41, 0);
    EXPECT_EQ(again.ledgerRowsOf("20240315-0152"), 2) << again.all();
    EXPECT_EQ(again.f.profit, page) << again.all();
}

// Bets open on three lotteries at once: automatic on the first lottery's 0756 (12:35:35), by
// hand on the second's 0756 (12:35:48), automatic on the five-minute lottery's 0152 (12:35:55),
// then back to the first lottery at 12:36:03. Each bet books once, into its own lottery's file,
// at what the page got.
TEST(EveryBetOfAnIssue, BetsOpenOnThreeLotteriesEachBookOnceInTheirOwnFiles)
{
    World t;
    t.start();
    const auto onto = [&t](int lottery) {
        t.f.Combo2.setListIndex(lottery);
        t.w.calibrate();
        t.f.Tbts.setText(u"1,2,4,8,16");
        t.f.Text6.setText(u"1");
        t.f.Combo1.setListIndex(0);
    };
    t.at(12, 34, 40, [&t] { t.f.Cmdzidong.click(); });
    t.at(12, 35, 40, [&onto] { onto(1); });
    t.at(12, 35, 48, [&t] { t.f.cmdtest.click(); });
    t.at(12, 35, 53, [&onto] { onto(2); });
    t.at(12, 36, 3, [&onto] { onto(0); });
    t.at(12, 36, 20, [&t] { t.f.Cmdstop.click(); });
    t.runUntil(12, 41, 0);
    const std::vector<PageBet> bets = PageBets(t.w.t.sim.input.events());
    ASSERT_EQ(bets.size(), 3u) << t.all();
    int rows0 = 0, rows1 = 0, rows2 = 0;
    for (const auto& [path, bytes] : t.w.t.sim.dataFiles.contents) {
        const std::string p = ToUtf8(path);
        const auto count = [&bytes](const std::string& issue) {
            int n = 0;
            for (std::size_t a = bytes.find(issue); a != std::string::npos; a = bytes.find(issue, a + 1))
                ++n;
            return n;
        };
        if (p.find("HN60") != std::string::npos)
            rows0 += count("20240315-0756");
        if (p.find("TXFFC") != std::string::npos)
            rows1 += count("20240315-0756");
        if (p.find("HN300") != std::string::npos)
            rows2 += count("20240315-0152");
    }
    EXPECT_EQ(rows0, 1) << t.all();
    EXPECT_EQ(rows1, 1) << t.all();
    EXPECT_EQ(rows2, 1) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 41, 0))) << t.all();
}

// A hit "1" by hand on the five-minute lottery's 0152, then the switch to the first lottery.
// At 12:40:11 that bet books against its own lottery's document, which comes slowly (3 s); the
// booking of a hit lets pending events run, and the user's 手动 click at 12:40:12.5 runs there.
// That bet is on the first lottery's 0761 (the window's lottery) and must book as the page got
// it, at 12:41:11, into the first lottery's file.
TEST(EveryBetOfAnIssue, AClickWhileAnotherLotterysHitBooksEntersABetOnTheWindowsLottery)
{
    World t;
    t.start(2);
    t.w.service.latency = [](const Text& issue, std::int64_t) {
        return issue == u"20240315-0152" ? 3000 : 0;
    };
    t.at(12, 36, 20, [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.at(12, 36, 30, [&t] {
        t.f.Combo2.setListIndex(0);
        t.w.calibrate();
        t.f.Tbts.setText(u"1,2,4,8,16");
        t.f.Text6.setText(u"1");
        t.f.Combo1.setListIndex(0);
    });
    t.w.t.sim.loop.at(t.w.msAt(12, 40, 12, 500), [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 43, 0);
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 2u) << t.all();
    int rows = 0;
    for (const auto& [path, bytes] : t.w.t.sim.dataFiles.contents) {
        if (ToUtf8(path).find("HN60") == std::string::npos)
            continue;
        for (std::size_t a = bytes.find("20240315-0761"); a != std::string::npos;
             a = bytes.find("20240315-0761", a + 1))
            ++rows;
    }
    EXPECT_EQ(rows, 1) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 43, 0))) << t.all();
    bool journalWrong = false;
    for (const auto& [name, bytes] : t.w.t.sim.state.files)
        journalWrong = journalWrong || (name.starts_with(u"bets-") &&
                                        bytes.find("HN300.json\t20240315-0761") != std::string::npos);
    EXPECT_FALSE(journalWrong) << "the window's bet journaled under the other lottery";
}

// The planned count is one winning bet (Txtcishu "1"). Automatic mode bets "1" on 0756 (a hit,
// a winning bet), the user adds "2 3" by hand (a miss). The winning bet completes the plan: the
// run stops and the page gets no bet on 0757 or later.
TEST(EveryBetOfAnIssue, AWinningBetCompletesThePlanAlsoWhenALaterBetOnItsIssueMisses)
{
    World t;
    t.start();
    t.f.Txtcishu.setText(u"1");
    t.twoBetsOn0756(u"1 ", u"2 3 ");
    t.runUntil(12, 38, 0);
    ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 2u) << t.all();
    EXPECT_EQ(t.pageBetsBetween(t.w.msAt(12, 36, 11), t.w.msAt(12, 38, 0)), 0u)
        << "bets entered past the planned count:\n"
        << t.all();
}

// The five-minute lottery's last period: a bet by hand at 23:55:30 on 20240315-0288 (drawn at
// midnight), killed at 23:59:00, restarted on the first lottery at 00:00:30. It books once,
// into the five-minute lottery's file of the 15th.
TEST(EveryBetOfAnIssue, TheFiveMinuteLotterysLastPeriodBooksAfterARestartAcrossMidnight)
{
    World killed{LocalDateTime{Date{2024, 3, 15}, 23, 55, 20, 0}};
    killed.start(2);
    killed.at(23, 55, 30, [&killed] { killed.f.cmdtest.click(); });
    killed.runUntil(23, 59, 0);
    ASSERT_EQ(PageBets(killed.w.t.sim.input.events()).size(), 1u) << killed.all();
    const Decimal page = killed.pageProfit(killed.w.msAt(23, 59, 0));

    World again{LocalDateTime{Date{2024, 3, 16}, 0, 0, 30, 0}};
    again.w.takeDiskOf(killed.w);
    again.start();
    again.runUntil(0, 2, 0);
    EXPECT_EQ(again.ledgerRowsOf("20240315-0288"), 1) << again.all();
    EXPECT_EQ(again.f.profit, page) << again.all();
}

// The five-minute lottery's service answers 0152 with 0151's document (22222) until 12:42; the
// window is on the first lottery by then. The bet "1" on 0152 books once, on 0152's 11111.
TEST(EveryBetOfAnIssue, AnotherLotterysStaleAnswerBooksNothingUntilItsOwnDrawComes)
{
    World t;
    t.start(2);
    t.w.service.digitsOf = [](const Text& feed, const Text& issue) {
        return std::string(feed == u"/HN300.json" && Right(issue, 4) == u"0151" ? "22222" : "11111");
    };
    t.w.service.servedIssue = [&t](const Text& issue, std::int64_t now) {
        return issue == u"20240315-0152" && now < t.w.msAt(12, 42, 0) ? Text(u"20240315-0151") : issue;
    };
    t.at(12, 36, 20, [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.at(12, 36, 30, [&t] { t.f.Combo2.setListIndex(0); });
    t.runUntil(12, 44, 0);
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 1u) << t.all();
    EXPECT_EQ(t.ledgerRowsOf("20240315-0152"), 1) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 44, 0))) << t.all();
}

// A hit "1" by hand on the five-minute lottery's 0152 (due 12:40:11); on the first lottery from
// 12:36:30. At 12:40:05 the user switches to the second lottery, whose missing-settings box
// stays open until 12:42:35, across 0152's mark. Once the box closes, 0152 books once, at the
// page's terms, into the five-minute lottery's file; nothing booked while the box was open.
TEST(EveryBetOfAnIssue, AnotherLotterysBetDueBehindAHeldBoxBooksOnceAfterItCloses)
{
    World t;
    t.start(2);
    t.at(12, 36, 20, [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.at(12, 36, 30, [&t] { t.f.Combo2.setListIndex(0); });
    t.at(12, 40, 5, [&t] {
        t.w.t.sim.dialogs.openForMs = [](const Text&) { return 150'000; };
        t.f.Combo2.setListIndex(1);
        t.w.t.sim.dialogs.openForMs = nullptr;
    });
    t.runUntil(12, 44, 0);
    bool held = false;
    for (const auto& [from, to] : t.w.t.sim.dialogs.openSpans)
        held = held || (from <= t.w.msAt(12, 40, 11) && to >= t.w.msAt(12, 42, 30));
    ASSERT_TRUE(held);
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 1u) << t.all();
    EXPECT_EQ(t.ledgerRowsOf("20240315-0152"), 1) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 44, 0))) << t.all();
    for (const auto& line : t.records->lines) {
        if (ToUtf8(line.text).starts_with("0152 ")) {
            EXPECT_GE(line.atMs, t.w.msAt(12, 42, 35)) << t.all();
        }
    }
}

// Automatic mode from 12:34:40 with the plan "0 2 ... 9", killed at 12:35:40 once its bet on 0756
// reached the page.
void KilledAfterItsAutomaticBetOn0756(World& killed)
{
    killed.start();
    killed.at(12, 34, 40, [&killed] { killed.f.Cmdzidong.click(); });
    killed.at(12, 35, 20, [&killed] { killed.f.Text1.setText(u"0 2 3 4 5 6 7 8 9 "); });
    killed.runUntil(12, 35, 40);
    ASSERT_EQ(PageBets(killed.w.t.sim.input.events()).size(), 1u) << killed.all();
}

// Automatic "0 2 ... 9" on 0756 at 12:35:35, killed at 12:35:40 and restarted at 12:35:45 in the
// same period; the user then adds "1" by hand at 12:35:50. The page has both bets on 0756:
// each books once, at what the page got.
TEST(EveryBetOfAnIssue, ABetPutBackFromTheJournalAndOneByHandAfterTheRestartBookEach)
{
    World killed;
    ASSERT_NO_FATAL_FAILURE(KilledAfterItsAutomaticBetOn0756(killed));

    World again{LocalDateTime{Date{2024, 3, 15}, 12, 35, 45, 0}};
    again.w.takeDiskOf(killed.w);
    again.start();
    again.at(12, 35, 50, [&again] {
        again.f.Text1.setText(u"1 ");
        again.f.cmdtest.click();
    });
    again.runUntil(12, 36, 30);
    ASSERT_EQ(PageBets(again.w.t.sim.input.events()).size(), 1u) << again.all();
    EXPECT_EQ(again.ledgerRowsOf("20240315-0756"), 2) << again.all();
    const Decimal page =
        *killed.pageProfit(killed.w.msAt(12, 36, 0)).plus(again.pageProfit(again.w.msAt(12, 36, 0)));
    EXPECT_EQ(again.f.profit, page) << again.all();
}

// Automatic "0 2 ... 9" on 0756 at 12:35:35, killed at 12:35:40; the program comes back at
// 12:37:30 during a short outage of the service (0756 unknown until 12:38:30) and the user starts
// automatic mode again. The draw is two periods late, not lost: the bet the page got books once,
// when the document comes, at what the page got.
TEST(EveryBetOfAnIssue, ABetPutBackFromTheJournalWaitsItsPeriodsFromItsOwnDraw)
{
    World killed;
    ASSERT_NO_FATAL_FAILURE(KilledAfterItsAutomaticBetOn0756(killed));

    World again{LocalDateTime{Date{2024, 3, 15}, 12, 37, 30, 0}};
    again.w.takeDiskOf(killed.w);
    const std::int64_t until = again.w.msAt(12, 38, 30);
    again.w.service.fails = [until](const Text& issue, std::int64_t now) {
        return issue == u"20240315-0756" && now < until;
    };
    again.start();
    again.at(12, 37, 40, [&again] { again.f.Cmdzidong.click(); });
    again.runUntil(12, 39, 30);
    EXPECT_EQ(again.ledgerRowsOf("20240315-0756"), 1) << "the bet the page got was given up\n" << again.all();
    const Decimal page =
        *killed.pageProfit(killed.w.msAt(12, 36, 0)).plus(again.pageProfit(again.w.msAt(12, 39, 30)));
    EXPECT_EQ(again.f.profit, page) << again.all();
}

// A dry "1" (演练: nothing clicked) and then a real "2 3" by hand on 0756. The page got the real
// one only: the money booked is the page's.
TEST(EveryBetOfAnIssue, ADryAndARealBetOnOneIssueBookTheRealMoneyOnly)
{
    World t;
    t.start();
    t.at(12, 35, 20, [&t] {
        t.f.Check5.setValue(1);
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
        t.f.Check5.setValue(0);
    });
    t.at(12, 35, 40, [&t] {
        t.f.Text1.setText(u"2 3 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 36, 30);
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 1u) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 36, 0))) << t.all();
}

// A bet "1" on the five-minute lottery's 0152; on the first lottery from 12:36:30, where 0152
// books at 12:40:11 on its own lottery's document; back on the five-minute lottery at 12:40:20
// (or 12:40:40), inside 0152's settlement period. 0152 is settled once: one record line, one row.
TEST(EveryBetOfAnIssue, BackOnTheOtherLotteryAfterItsBetBookedItsDrawIsNotSettledAgain)
{
    for (const int back : {20, 40}) {
        SCOPED_TRACE(back);
        World t;
        t.start(2);
        t.at(12, 36, 20, [&t] {
            t.f.Text1.setText(u"1 ");
            t.f.cmdtest.click();
        });
        t.at(12, 36, 30, [&t] { t.f.Combo2.setListIndex(0); });
        t.at(12, 40, back, [&t] { t.f.Combo2.setListIndex(2); });
        t.runUntil(12, 46, 0);
        ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 1u) << t.all();
        int lines = 0;
        for (const auto& line : t.records->lines)
            lines += ToUtf8(line.text).starts_with("0152 ") ? 1 : 0;
        EXPECT_EQ(lines, 1) << t.all();
        EXPECT_EQ(t.ledgerRowsOf("20240315-0152"), 1) << t.all();
        EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 46, 0))) << t.all();
    }
}

/// The disk as it stood when the `nth` record line starting with `period` was written.
class DiskAtNthLine final : public window::ControlObserver
{
public:
    DiskAtNthLine(World& t, std::string period, int nth) : t_(t), period_(std::move(period)), nth_(nth)
    {
        t.f.Text2.setObserver(this);
    }
    ~DiskAtNthLine() override { t_.f.Text2.setObserver(nullptr); }
    void controlChanged(window::Control&) override
    {
        const Text text = t_.f.Text2.text();
        if (taken || text == last_)
            return;
        last_ = text;
        if (ToUtf8(text).starts_with(period_) && ++seen_ == nth_) {
            taken = true;
            files = t_.w.t.sim.files.contents;
            state = t_.w.t.sim.state.files;
            data = t_.w.t.sim.dataFiles.contents;
        }
    }
    bool taken = false;
    decltype(World{}.w.t.sim.files.contents) files;
    decltype(World{}.w.t.sim.state.files) state;
    decltype(World{}.w.t.sim.dataFiles.contents) data;

private:
    World& t_;
    std::string period_;
    int nth_;
    int seen_ = 0;
    Text last_;
};

// Two bets by hand on the five-minute lottery's 0152 ("1" a hit, then "2 3" a miss); the window
// on the first lottery from 12:36:30; killed as 0152's second record line is written at 12:40:11
// (the first bet's row on the disk), restarted at 12:40:30 on the first lottery. The second
// bet books once after the restart; the first is not booked again.
TEST(EveryBetOfAnIssue, AKillBetweenTwoBetsOfAnotherLotteryBooksTheSecondOnceAfterTheRestart)
{
    World killed;
    killed.start(2);
    killed.records.reset();
    DiskAtNthLine disk(killed, "0152 ", 2);
    killed.at(12, 36, 20, [&killed] {
        killed.f.Text1.setText(u"1 ");
        killed.f.cmdtest.click();
    });
    killed.at(12, 36, 40, [&killed] {
        killed.f.Text1.setText(u"2 3 ");
        killed.f.cmdtest.click();
    });
    killed.at(12, 36, 50, [&killed] { killed.f.Combo2.setListIndex(0); });
    killed.runUntil(12, 40, 20);
    ASSERT_TRUE(disk.taken);
    const std::vector<PageBet> bets = PageBets(killed.w.t.sim.input.events());
    ASSERT_EQ(bets.size(), 2u);

    World again{LocalDateTime{Date{2024, 3, 15}, 12, 40, 30, 0}};
    again.w.t.sim.files.contents = disk.files;
    again.w.t.sim.state.files = disk.state;
    again.w.t.sim.dataFiles.contents = disk.data;
    ASSERT_EQ(again.ledgerRowsOf("20240315-0152"), 1);
    again.start();
    again.runUntil(12, 42, 0);
    EXPECT_EQ(again.ledgerRowsOf("20240315-0152"), 2) << again.all();
    EXPECT_EQ(again.f.profit,
              PageBooking(bets[1], false, *Decimal::Parse(u"0.002"), *Decimal::Parse(u"19.70")))
        << again.all();
}

} // namespace
} // namespace tessaly::testing
