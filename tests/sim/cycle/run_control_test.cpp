// Run control: the start and stop buttons, the bet trigger at betMark, the manual entry.
#include "cycle/cycle_loop.h"
#include "cycle_world.h"
#include "safety/bet_journal.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

struct RunControl : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;

    void SetUp() override
    {
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16");
    }
    /// Bet clicks relative to 12:00:00 of the day, in seconds.
    std::vector<std::int64_t> betSeconds()
    {
        std::vector<std::int64_t> s;
        for (std::int64_t at : w.betClicks())
            s.push_back((at - w.msAt(12, 0, 0)) / 1000);
        return s;
    }
    static std::int64_t Second(int minute, int second) { return minute * 60 + second; }
};

TEST_F(RunControl, StartSetsTheThreeControlsAndTheWinBaseOnly)
{
    f.winCount = 5;
    f.missStreak = 3;
    f.Tgua.setText(u"44");
    f.betPlaced = false;
    f.Cmdzidong.click();
    EXPECT_TRUE(f.Timer3.enabled());
    EXPECT_TRUE(f.Cmdstop.enabled());
    EXPECT_FALSE(f.Cmdzidong.enabled());
    EXPECT_EQ(f.winCountAtStart, 5);
    EXPECT_EQ(f.missStreak, 3);
    EXPECT_EQ(f.Tgua.text(), u"44");
    EXPECT_FALSE(f.betPlaced);
}

TEST_F(RunControl, StopRestoresTheTopmostBandOnlyInTheForeground)
{
    f.Cmdzidong.click();
    f.betPlaced = true;
    int topmost = w.t.sim.windowing.topmostCalls;
    f.Cmdstop.click();
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_FALSE(f.Cmdstop.enabled());
    EXPECT_TRUE(f.Cmdzidong.enabled());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 1);

    f.Cmdzidong.click();
    w.t.sim.windowing.foreground = false;
    topmost = w.t.sim.windowing.topmostCalls;
    f.Cmdstop.click();
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost);

    // In the idle state the procedure changes only betPlaced (and the band).
    f.betPlaced = true;
    cycle::Cmdstop_Click(w.t.app);
    EXPECT_FALSE(f.betPlaced);
    EXPECT_TRUE(f.Cmdzidong.enabled());
    EXPECT_FALSE(f.Timer3.enabled());
}

TEST_F(RunControl, StartAtSecondFortyBetsFirstAtTheNextBetMark)
{
    w.t.sim.loop.runUntil(w.msAt(12, 34, 40));
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 36, 50));
    EXPECT_EQ(betSeconds(), (std::vector<std::int64_t>{Second(35, 35) + 4, Second(36, 35) + 4}))
        << "the bet button is clicked about four seconds into the entry";
    EXPECT_TRUE(f.betPlaced);
}

TEST_F(RunControl, StopBeforeTheMarkEntersNothingAndTheNextSettlementBooksNoMoney)
{
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 34, 30)); // the stop comes before the mark 12:34:35
    ASSERT_EQ(betSeconds().size(), 0u);
    f.betPlaced = true;
    w.t.sim.loop.post([this] { f.Cmdstop.click(); });
    w.t.sim.loop.runUntil(w.msAt(12, 36, 20));
    EXPECT_TRUE(betSeconds().empty());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_EQ(f.profit.toDouble(), 0.0) << "the settlement at 12:36:11 booked no money";
    EXPECT_EQ(f.hitTotal + f.missTotal, 2);
}

// 手动 in automatic mode is one extra bet: the trigger still enters its own at the bet mark. Only
// a journal line of an earlier run (a restart inside the period) holds the trigger back.
TEST_F(RunControl, ManualEntryInAutomaticModeIsAnExtraBetBesideTheTriggers)
{
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 35, 20));
    w.t.sim.input.clear(); // the trigger's own entry of 12:34:35 is not the one counted here
    w.t.sim.loop.post([this] { f.cmdtest.click(); });
    w.t.sim.loop.runUntil(w.msAt(12, 35, 50));
    const std::vector<std::int64_t> bets = betSeconds();
    ASSERT_EQ(bets.size(), 2u);
    EXPECT_LT(bets[0], Second(35, 35));
    EXPECT_GE(bets[1], Second(35, 35));
    EXPECT_TRUE(f.automaticMode());
    EXPECT_EQ(f.Text2.text().find(safety::kJournalHeldNote), Text::npos);
}

TEST_F(RunControl, TriggerEntersOncePerPeriodEvenWhenTheEntryReturnsAtOnce)
{
    f.Cmdzidong.click();
    f.Text4.setText(u"0"); // the entry ends early
    int topmost = w.t.sim.windowing.topmostCalls;
    w.t.setTime(12, 35, 35, 10);
    cycle::Timer3_Timer(w.t.app);
    w.t.setTime(12, 35, 35, 990);
    cycle::Timer3_Timer(w.t.app);
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 1);
    w.t.setTime(12, 35, 36, 10);
    cycle::Timer3_Timer(w.t.app);
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 1) << "other marks do nothing";
    w.t.setTime(12, 36, 35, 10);
    cycle::Timer3_Timer(w.t.app);
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 2);
}

TEST_F(RunControl, StopRuleLeavesTheIdleStateAndTheFreePointClicksEnd)
{
    f.Cmdzidong.click();
    f.Textshang.setText(u"-100000"); // any hit stops
    f.Textxia.setText(u"-100000");   // any miss stops
    w.t.sim.loop.runUntil(w.msAt(12, 36, 12));
    EXPECT_TRUE(f.Cmdzidong.enabled());
    EXPECT_FALSE(f.Cmdstop.enabled());
    EXPECT_FALSE(f.Timer3.enabled());
    w.t.sim.input.clear();
    w.t.sim.loop.runUntil(w.msAt(12, 37, 50));
    EXPECT_TRUE(w.t.sim.input.events().empty());
}

} // namespace
} // namespace tessaly::testing
