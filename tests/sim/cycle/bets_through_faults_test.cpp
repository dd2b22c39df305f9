// Every bet the page got is booked once, through faults: one issue's bets, another lottery's
// bets and the entry's stops. The truth is the outside world's: the page's bets as the sim input
// recorded them, the digits the sim draw service published, the ledger rows on the sim disk.
#include "bets_world.h"
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"
#include "platform/sim/sim_platform.h"
#include "window/controls.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

using World = BetsWorld;

// Two bets by hand on 0756: "1" (a hit) and "2 3" (a miss). The prize box is emptied before the
// settlement, so the hit cannot be priced: the miss books its row, and the failure box opens.
// The user kills the program while the box is open and starts it again; in the second case the
// state folder refuses writes from 12:35:55, so neither settled line reached the disk. The page
// got "2 3" once: its row must be on the disk once, not twice. The row no settled line claims is
// the bet of its position and digits ("2 3"), not the issue's first open bet ("1").
TEST(EveryBetBooked, AKillWhileTheFailureBoxOfOneIssuesBetsIsOpenBooksNoBetTwice)
{
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "the state folder refuses the settled lines" : "the settled lines written");
        World killed;
        killed.start();
        killed.at(12, 35, 20, [&killed] {
            killed.f.Text1.setText(u"1 ");
            killed.f.cmdtest.click();
        });
        killed.at(12, 35, 40, [&killed] {
            killed.f.Text1.setText(u"2 3 ");
            killed.f.cmdtest.click();
        });
        if (refusing)
            killed.at(12, 35, 55, [&killed] { killed.w.t.sim.state.failWrites = true; });
        killed.at(12, 36, 5, [&killed] { killed.f.Tjiangjin.setText(u""); });
        bool taken = false;
        decltype(killed.w.t.sim.files.contents) files;
        decltype(killed.w.t.sim.state.files) state;
        decltype(killed.w.t.sim.dataFiles.contents) data;
        killed.w.t.sim.dialogs.onMessage = [&](const platform::sim::RecordingDialogs::Message&) {
            if (taken)
                return;
            taken = true;
            files = killed.w.t.sim.files.contents;
            state = killed.w.t.sim.state.files;
            data = killed.w.t.sim.dataFiles.contents;
        };
        killed.runUntil(12, 36, 20);
        ASSERT_TRUE(taken) << killed.all();
        ASSERT_EQ(killed.pageBetsBetween(killed.w.msAt(12, 35, 0), killed.w.msAt(12, 36, 0)), 2u);

        World again{LocalDateTime{Date{2024, 3, 15}, 12, 36, 30, 0}};
        again.w.t.sim.files.contents = files;
        again.w.t.sim.state.files = state;
        again.w.t.sim.dataFiles.contents = data;
        ASSERT_EQ(again.rowsWith("20240315-0756", ",23,"), 1);
        again.start();
        again.runUntil(12, 38, 0);
        EXPECT_EQ(again.rowsWith("20240315-0756", ",23,"), 1)
            << "the page's one bet \"2 3\" has a second ledger row after the restart:\n"
            << again.all();
    }
}

// A bet on the five-minute lottery's 0152 (due 12:40:11), then the switch to the first lottery
// in automatic mode. The five-minute lottery's service never has 0152, and each request for it
// hangs until the client's time-out (3 s, requestTimeoutMs). The window's own lottery must go
// on betting every minute.
TEST(EveryBetBooked, AnotherLotterysHangingDrawHoldsUpNoneOfTheWindowsBets)
{
    World t;
    t.start(2);
    t.w.service.fails = [](const Text& issue, std::int64_t) { return issue == u"20240315-0152"; };
    t.w.service.latency = [](const Text& issue, std::int64_t) {
        return issue == u"20240315-0152" ? 3000 : 0;
    };
    t.f.Cmdzidong.click();
    t.at(12, 36, 30, [&t] {
        t.f.Combo2.setListIndex(0);
        t.w.calibrate();
        t.f.Tbts.setText(u"1,2,4,8,16");
        t.f.Text6.setText(u"1");
        t.f.Text1.setText(u"1 ");
    });
    t.runUntil(13, 0, 0);
    // By the day's own clock: a pump that runs away would move the sim's past 13:00.
    const auto on15th = [](int h, int m) { return ToEpochMs(LocalDateTime{Date{2024, 3, 15}, h, m, 0, 0}); };
    ASSERT_EQ(t.pageBetsBetween(on15th(12, 35), on15th(12, 37)), 2u) << t.all();
    // 12:40:35 ... 12:59:35: one bet a minute on the window's lottery.
    EXPECT_EQ(t.pageBetsBetween(on15th(12, 40), on15th(13, 0)), 20u)
        << "the window's bets lost to the other lottery's hanging requests:\n"
        << t.all();
}

// The bet button's point lies in the fail-safe corner ("1,1", where the program clicks nothing
// of its own). The entry types the multiple and "clicks" the bet button there: the page never
// gets the bet, so nothing may be booked.
TEST(EveryBetBooked, ABetButtonPointInTheStopCornerBooksNoBetThePageNeverGot)
{
    World t;
    t.start();
    t.at(12, 35, 20, [&t] {
        t.f.Tok.setText(u"1,1");
        t.f.Text1.setText(u"2 3 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 36, 30);
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 0u) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 36, 30)))
        << "money booked for a bet the page never got:\n"
        << t.all();
    // The draw itself has its row, at an amount of 0: the bet never went.
    EXPECT_EQ(t.rowsWith("20240315-0756", ",23,"), t.rowsWith("20240315-0756", ",0.0000,")) << t.all();
}

// Automatic mode from 12:34:40; the user adds "2 3" by hand at 12:35:20, before the bet mark.
// The trigger still enters its own bet at 12:35:35: the page gets two bets on 0756.
TEST(EveryBetBooked, AByHandBetBeforeTheBetMarkLeavesTheAutomaticBetIn)
{
    World t;
    t.start();
    t.at(12, 34, 40, [&t] { t.f.Cmdzidong.click(); });
    t.at(12, 35, 20, [&t] {
        t.f.Text1.setText(u"2 3 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 36, 30);
    EXPECT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 2u)
        << "the automatic bet was not entered after the one by hand:\n"
        << t.all();
}

// Another lottery's bet books while the window's own lottery stands on a hit streak: its record
// line names the streak of the window's lottery (中0N), which the bet on the other lottery did
// not move. The line of another lottery's bet shows the streak as 00.
TEST(EveryBetBooked, AnotherLotterysHitLineShowsNoStreakOfTheWindowsLottery)
{
    World t;
    t.start(2);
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
        t.f.Text1.setText(u"1 ");
    });
    // The window's lottery: a hit by hand every minute from 0737 on.
    for (int m = 37; m <= 39; ++m)
        t.at(12, m, 20, [&t] {
            t.f.Text1.setText(u"1 ");
            t.f.cmdtest.click();
        });
    t.runUntil(12, 41, 0);
    bool found = false;
    for (const auto& line : t.records->lines) {
        if (ToUtf8(line.text).starts_with("0152 ")) {
            found = true;
            EXPECT_NE(ToUtf8(line.text).find("中00"), std::string::npos) << t.all();
        }
    }
    EXPECT_TRUE(found) << t.all();
}

/// Posts `click` as the first record line of `period` is written: it runs at the settlement's
/// pump (after a hit), as a user's click would. Watches the records box in the world's place.
class ClickAtRecordLine final : public window::ControlObserver
{
public:
    ClickAtRecordLine(World& t, Text period, std::function<void()> click)
        : t_(t), period_(std::move(period)), click_(std::move(click))
    {
        t.f.Text2.setObserver(this);
    }
    ~ClickAtRecordLine() override { t_.f.Text2.setObserver(nullptr); }
    void controlChanged(window::Control&) override
    {
        if (posted_ || !t_.f.Text2.text().starts_with(period_))
            return;
        posted_ = true;
        t_.w.t.sim.loop.post([this] {
            ranInPump = t_.f.settling;
            click_();
        });
    }
    bool ranInPump = false;

private:
    World& t_;
    Text period_;
    std::function<void()> click_;
    bool posted_ = false;
};

// Held: a dry bet before a kill and a real one after the restart on one issue; three bets
// on one issue (automatic and twice by hand); the stop button clicked at the pump of a hit on
// an issue with two bets. Each books what the page got, once.
TEST(EveryBetBooked, HeldDryThenRealAcrossARestartBooksTheRealOnly)
{
    World killed;
    killed.start();
    killed.at(12, 35, 20, [&killed] {
        killed.f.Check5.setValue(1);
        killed.f.Text1.setText(u"1 ");
        killed.f.cmdtest.click();
    });
    killed.runUntil(12, 35, 30);
    World again{LocalDateTime{Date{2024, 3, 15}, 12, 35, 35, 0}};
    again.w.takeDiskOf(killed.w);
    again.start();
    again.at(12, 35, 45, [&again] {
        again.f.Text1.setText(u"2 3 ");
        again.f.cmdtest.click();
    });
    again.runUntil(12, 37, 30);
    ASSERT_EQ(PageBets(again.w.t.sim.input.events()).size(), 1u) << again.all();
    EXPECT_EQ(again.rowsWith("20240315-0756", ",23,"), 1) << again.all();
    EXPECT_EQ(again.f.profit, again.pageProfit(again.w.msAt(12, 37, 30))) << again.all();
    // And a second restart books nothing more.
    World third{LocalDateTime{Date{2024, 3, 15}, 12, 37, 40, 0}};
    third.w.takeDiskOf(again.w);
    third.start();
    third.runUntil(12, 38, 30);
    EXPECT_EQ(third.rowsWith("20240315-0756", "20240315-0756"), 1) << third.all();
}

TEST(EveryBetBooked, HeldThreeBetsOnOneIssueEachBookOnce)
{
    World t;
    t.start();
    t.at(12, 34, 40, [&t] { t.f.Cmdzidong.click(); });
    t.at(12, 35, 20, [&t] { t.f.Text1.setText(u"0 2 "); });
    t.at(12, 35, 42, [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.at(12, 35, 50, [&t] {
        t.f.Text1.setText(u"3 4 5 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 36, 30);
    ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 3u) << t.all();
    EXPECT_EQ(t.rowsWith("20240315-0756", "20240315-0756"), 3) << t.all();
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 36, 0))) << t.all();
}

TEST(EveryBetBooked, HeldAStopAtTheHitsPumpStaysAStop)
{
    World t;
    t.start();
    t.at(12, 34, 40, [&t] { t.f.Cmdzidong.click(); });
    t.at(12, 35, 20, [&t] { t.f.Text1.setText(u"1 "); });
    t.at(12, 35, 42, [&t] {
        t.f.Text1.setText(u"2 3 ");
        t.f.cmdtest.click();
    });
    // The click comes as 0756's first record line is written: it runs at the hit's pump.
    t.records.reset();
    {
        ClickAtRecordLine click(t, u"0756 ", [&t] { t.f.Cmdstop.click(); });
        t.runUntil(12, 38, 0);
        EXPECT_TRUE(click.ranInPump);
    }
    t.records = std::make_unique<RecordWatcher>(t.f.Text2, t.w.t.sim.clock);
    ASSERT_EQ(t.pageBetsBetween(t.w.msAt(12, 35, 0), t.w.msAt(12, 36, 0)), 2u) << t.all();
    EXPECT_EQ(t.pageBetsBetween(t.w.msAt(12, 36, 0), t.w.msAt(12, 38, 0)), 0u) << t.all();
    EXPECT_FALSE(t.f.automaticMode());
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 38, 0))) << t.all();
}

// 手动 at the pump of 0756's hit (two bets on it): the bet goes on 0757 and books once there.
TEST(EveryBetBooked, HeldAByHandBetAtTheHitsPumpBooksOnceOnTheNextIssue)
{
    World t;
    t.start();
    t.at(12, 35, 20, [&t] {
        t.f.Text1.setText(u"1 ");
        t.f.cmdtest.click();
    });
    t.at(12, 35, 42, [&t] {
        t.f.Text1.setText(u"2 3 ");
        t.f.cmdtest.click();
    });
    t.records.reset();
    {
        ClickAtRecordLine click(t, u"0756 ", [&t] {
            t.f.Text1.setText(u"1 4 ");
            t.f.cmdtest.click();
        });
        t.runUntil(12, 38, 0);
        EXPECT_TRUE(click.ranInPump);
    }
    ASSERT_EQ(PageBets(t.w.t.sim.input.events()).size(), 3u);
    EXPECT_EQ(t.rowsWith("20240315-0757", ",14,"), 1);
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 38, 0)));
}

// The sim loop's pump (the status line's, the settlement's after a hit) runs what is due when it
// is called, as the toolkit's processEvents does: one pass. A timer whose tick holds the thread
// longer than its interval (a request that waits for its time-out) is due again after each tick;
// a pump that runs it again and again moves the virtual clock by hours inside one call.
TEST(EveryBetBooked, TheSimPumpRunsOnePassAndNotEveryTickThatFallsDueMeanwhile)
{
    platform::sim::SimClock clock{LocalDateTime{Date{2024, 3, 15}, 12, 0, 0, 0}};
    platform::sim::SimEventLoop loop{clock};
    window::Timer slow{u"Timer1"};
    slow.setInterval(1000);
    slow.setEnabled(true);
    int ticks = 0;
    slow.onTimer = [&] {
        ++ticks;
        loop.sleep(3000); // a request that hangs until the client's time-out
    };
    loop.addTimer(slow);
    std::int64_t pumped = 0;
    loop.at(clock.nowMs() + 1500, [&] {
        loop.sleep(1000);
        const std::int64_t from = clock.nowMs();
        loop.pumpEvents();
        pumped = clock.nowMs() - from;
    });
    loop.runFor(2000);
    EXPECT_LE(pumped, 3000) << ticks << " ticks of the slow timer inside one pump";
}

// Automatic mode; its bet on 0756 at 12:35:35, then "2 3" by hand at 12:35:42. The program is
// killed at 12:35:50 and started again at 12:35:51 in automatic mode. The page's two bets on 0756
// each have one ledger row, and 0757 and 0758 get their automatic bets (12:36:35, 12:37:35).
TEST(EveryBetBooked, ARestartAfterTheAutomaticAndAByHandBetBooksEachOnce)
{
    World killed;
    killed.start();
    killed.at(12, 34, 40, [&killed] { killed.f.Cmdzidong.click(); });
    killed.at(12, 35, 42, [&killed] {
        killed.f.Text1.setText(u"2 3 ");
        killed.f.cmdtest.click();
    });
    killed.runUntil(12, 35, 50);
    ASSERT_EQ(killed.pageBetsBetween(killed.w.msAt(12, 35, 0), killed.w.msAt(12, 36, 0)), 2u) << killed.all();

    World again{LocalDateTime{Date{2024, 3, 15}, 12, 35, 51, 0}};
    again.w.takeDiskOf(killed.w);
    again.start();
    again.f.Cmdzidong.click();
    again.runUntil(12, 38, 30);
    EXPECT_EQ(again.rowsWith("20240315-0756", ",23,"), 1) << again.all();
    EXPECT_EQ(again.rowsWith("20240315-0756", "20240315-0756"), 2) << again.all();
    EXPECT_EQ(again.pageBetsBetween(again.w.msAt(12, 35, 51), again.w.msAt(12, 38, 30)), 2u) << again.all();
}

// A bet by hand on the one-minute lottery's 0756, then the switch to the five-minute lottery in
// automatic mode (bet mark 0:55). The one-minute service never has 0756 and each request hangs 3 s.
// The window's bet at 12:40:55 goes in; at 12:41:11 (five one-minute periods after 0756 fell due)
// the open draw stops automatic mode, and nothing goes in after it.
TEST(EveryBetBooked, AnotherLotterysHangingDrawHoldsUpNoneOfTheFiveMinuteWindowsBetsUntilItsStop)
{
    World t;
    t.start();
    t.w.service.fails = [](const Text& issue, std::int64_t) { return issue == u"20240315-0756"; };
    t.w.service.latency = [](const Text& issue, std::int64_t) {
        return issue == u"20240315-0756" ? 3000 : 0;
    };
    t.at(12, 35, 20, [&t] { t.f.cmdtest.click(); });
    t.at(12, 36, 30, [&t] {
        t.f.Combo2.setListIndex(2);
        t.w.calibrate();
        t.f.Tbts.setText(u"1,2,4,8,16");
        t.f.Text6.setText(u"1");
        t.f.Text1.setText(u"1 ");
        t.f.Cmdzidong.click();
    });
    t.runUntil(13, 0, 0);
    const auto on15th = [](int h, int m) { return ToEpochMs(LocalDateTime{Date{2024, 3, 15}, h, m, 0, 0}); };
    ASSERT_EQ(t.pageBetsBetween(on15th(12, 35), on15th(12, 36)), 1u) << t.all();
    EXPECT_EQ(t.pageBetsBetween(on15th(12, 40), on15th(12, 41)), 1u) << t.all();
    EXPECT_EQ(t.pageBetsBetween(on15th(12, 41), on15th(13, 0)), 0u) << t.all();
}

// The number button of 9 lies in the fail-safe corner ("2,2"): no click of the program may land
// there. The point counts as none, as an unset one does: 9 is not clicked, and the bet the page
// got (1 alone) is what is booked.
TEST(EveryBetBooked, ANumberButtonPointInTheStopCornerIsNeverClicked)
{
    World t;
    t.start();
    t.at(12, 35, 20, [&t] {
        t.f.Tww[9].setText(u"2,2");
        t.f.Text1.setText(u"1 9 ");
        t.f.cmdtest.click();
    });
    t.runUntil(12, 36, 30);
    int x = -1, y = -1, cornerClicks = 0, clicks = 0;
    for (const auto& e : t.w.t.sim.input.events()) {
        if (e.kind == platform::sim::InputEvent::Kind::Move)
            x = e.x, y = e.y;
        else if (e.kind == platform::sim::InputEvent::Kind::Click) {
            ++clicks;
            cornerClicks += (x >= 0 && x < 4 && y >= 0 && y < 4) ? 1 : 0;
        }
    }
    EXPECT_EQ(cornerClicks, 0) << "the program clicked into the fail-safe corner:\n" << t.all();
    EXPECT_GT(clicks, 0);
    const std::vector<PageBet> page = PageBets(t.w.t.sim.input.events());
    ASSERT_EQ(page.size(), 1u) << t.all();
    EXPECT_EQ(page[0].digits, u"1");
    EXPECT_EQ(t.f.profit, t.pageProfit(t.w.msAt(12, 36, 30))) << t.all();
}

} // namespace
} // namespace tessaly::testing
