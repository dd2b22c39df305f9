// The notice when automatic mode ends by itself: a stop rule (or a failed settlement) in
// automatic mode sends one desktop notification with the reason, the profit and the time, and
// beeps; notify=0 and a run that was not automatic send nothing.
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"
#include "running_window.h"
#include "safety/operator_stop.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

struct RunEndNotice : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    int minute = 35;

    void SetUp() override
    {
        ASSERT_TRUE(w.start());
        f.Tbts.setText(u"1,2,4,8,16,32,64");
        f.Label19.setCaption(u"元：");
        f.unitDivisor = 1;
        f.Tjiangjin.setText(u"20");
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"3"); // the second miss (2 yuan each) reaches the lower limit
        f.Text4.setText(u"1");
        f.Text5.setText(u"1");
        f.Check3.setValue(false);
        f.betPlaced = true;
        w.t.sim.dialogs.messages.clear();
    }
    /// One period whose bet misses the drawn digit.
    void miss()
    {
        // The test jumps from mark to mark: the bet trigger would read each jump as a bet mark
        // the thread was held across, and book the draw without money.
        f.Timer3.setEnabled(false);
        w.t.setTime(12, minute, 8, 300);
        cycle::Timer1_Timer(w.t.app);
        const Text drawn = f.latestDigits[0];
        f.Text1.setText(drawn == u"9" ? u"0" : Text(1, static_cast<char16_t>(drawn[0] + 1)));
        w.t.setTime(12, minute, 11, 300);
        cycle::Timer1_Timer(w.t.app);
        ++minute;
    }
};

TEST_F(RunEndNotice, AStopRuleEndingAutomaticModeSendsOneNoticeWithReasonProfitAndTime)
{
    f.Cmdzidong.click();
    miss();
    EXPECT_TRUE(w.t.sim.notifier.sent.empty());
    miss();
    ASSERT_FALSE(f.automaticMode()) << ToUtf8(f.Text2.text());
    ASSERT_EQ(w.t.sim.notifier.sent.size(), 1u);
    const auto& notice = w.t.sim.notifier.sent[0];
    EXPECT_EQ(notice.title, cycle::kRunEndedTitle);
    EXPECT_EQ(notice.body,
              u"达到下限已停止投注\n盈利：" + FormatFixed(f.profit.toDouble(), 4) + u"\n2024/3/15 12:36:11");
    EXPECT_LT(f.profit.toDouble(), -3.0);
    EXPECT_EQ(w.t.sim.sound.beeps.size(), 1u);
}

TEST_F(RunEndNotice, NotifyZeroOrAStopOutsideAutomaticModeSendsNothing)
{
    w.t.deploy.notify = false;
    f.Cmdzidong.click();
    miss();
    miss();
    ASSERT_FALSE(f.automaticMode());
    // Bets entered by hand: the rule stops, but no automatic run ended.
    w.t.deploy.notify = true;
    f.betPlaced = true;
    miss();
    EXPECT_TRUE(w.t.sim.notifier.sent.empty());
    EXPECT_TRUE(w.t.sim.sound.beeps.empty());
}

TEST_F(RunEndNotice, AFailedSettlementInAutomaticModeIsToldOutsideTheWindow)
{
    f.Cmdzidong.click();
    f.Text4.setText(u"");
    miss();
    ASSERT_EQ(w.t.sim.notifier.sent.size(), 1u);
    // Automatic mode stops first; the notice gives that stop's reason.
    EXPECT_TRUE(w.t.sim.notifier.sent[0].body.starts_with(u"结算失败已停止自动投注,请检查设置后重新开始."))
        << ToUtf8(w.t.sim.notifier.sent[0].body);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_EQ(w.t.sim.dialogs.messages.size(), 1u);
}

/// The safety stops that end automatic mode are told as a stop rule is: the hot key, the
/// fail-safe corner and a bet entry that fails (the journal cannot be written). A stop while
/// entering by hand ends no run and tells nobody.
struct SafetyStopNotice : RunningWindow
{
    void SetUp() override
    {
        RunningWindow::SetUp();
        showBettingPage();
    }
    void expectOneNotice(TextView reason)
    {
        ASSERT_FALSE(f.automaticMode());
        ASSERT_EQ(sim.notifier.sent.size(), 1u);
        EXPECT_TRUE(Contains(sim.notifier.sent[0].body, Trim(reason))) << ToUtf8(sim.notifier.sent[0].body);
        EXPECT_FALSE(sim.sound.beeps.empty());
    }
};

TEST_F(SafetyStopNotice, TheStopHotKeyEndingAutomaticModeIsTold)
{
    f.Cmdzidong.click();
    sim.loop.runUntil(w.msAt(12, 34, 30));
    sim.stop.press();
    sim.loop.runFor(200);
    expectOneNotice(safety::kStopHotkeyReason);
}

TEST_F(SafetyStopNotice, TheFailSafeCornerDuringAnEntryIsTold)
{
    f.Cmdzidong.click();
    sim.loop.runUntil(w.msAt(12, 34, 33));
    sim.input.setPointer(1, 1); // the user throws the pointer into the corner
    sim.loop.runUntil(w.msAt(12, 34, 45));
    expectOneNotice(safety::kStopCornerReason);
}

TEST_F(SafetyStopNotice, AnEntryStoppedWhileEnteringByHandTellsNobody)
{
    sim.loop.runUntil(w.msAt(12, 34, 40));
    sim.input.setPointer(1, 1);
    f.cmdtest.click();
    sim.loop.runFor(5000);
    EXPECT_NE(f.Text2.text().find(safety::kStopCornerReason), Text::npos);
    EXPECT_TRUE(sim.notifier.sent.empty());
}

} // namespace
} // namespace tessaly::testing
