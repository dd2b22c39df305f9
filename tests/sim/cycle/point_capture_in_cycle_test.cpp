// The point capture and the point test beside the running window: the program's own pointer
// actions (the timed plan copy, 手动, automatic mode) never hand the capture a point of theirs
// nor move the pointer under the test, and a lottery switch ends both before it loads the other
// lottery's points.
#include "automation/point_capture.h"
#include "cycle_world.h"
#include "running_window.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

using platform::CaptureKey;

struct CaptureInCycle : RunningWindow
{
    void SetUp() override
    {
        RunningWindow::SetUp();
        showBettingPage();
    }
    /// Starts the capture and takes digit 0 at 100,300 with F8.
    void takeDigit0()
    {
        f.Cmdqudian.click();
        sim.input.setPointer(100, 300);
        sim.captureKeys.press(CaptureKey::Take);
        sim.loop.runFor(200);
        ASSERT_EQ(f.Tww[0].text(), u"100,300");
    }
};

TEST_F(CaptureInCycle, TheTimedPlanCopyWaitsWhileTheUserRestsOnAPoint)
{
    // External plan mode: the plan points are part of the capture, and the cycle loop
    // double-clicks the plan tool at 0:31 of every minute.
    f.Twj.setText(u"900,100");
    f.Check1.setValue(1);
    sim.loop.runUntil(w.msAt(12, 34, 24));
    takeDigit0();
    // The user moves to digit 1 and rests there across 0:31.
    sim.loop.runUntil(w.msAt(12, 34, 29));
    sim.input.setPointer(140, 300);
    sim.input.clear();
    sim.loop.runUntil(w.msAt(12, 34, 36));
    EXPECT_EQ(f.Tww[1].text(), u"140,300") << "digit 1 holds the plan tool's point";
    EXPECT_TRUE(sim.input.events().empty()) << "the plan tool was clicked during the capture";
}

TEST_F(CaptureInCycle, TheManualEntryIsRefusedWhileACaptureRuns)
{
    sim.loop.runUntil(w.msAt(12, 34, 40));
    takeDigit0();
    f.cmdtest.click();
    sim.loop.runFor(5000);
    EXPECT_NE(f.Tww[1].text(), f.Tok.text()) << "digit 1 holds the bet button's point";
    EXPECT_TRUE(w.betClicks().empty());
}

TEST_F(CaptureInCycle, ASwitchOfTheLotteryCancelsTheCaptureBeforeItLoads)
{
    const Text lottery0Point = f.Tww[5].text();
    takeDigit0();
    // 腾讯分分彩 has no settings file yet: its load empties the points.
    f.Combo2.setListIndex(1);
    sim.loop.runFor(200);
    ASSERT_EQ(f.Frame1.caption(), u"腾讯分分彩");
    EXPECT_LT(f.pointCapture.step, 0);
    EXPECT_FALSE(sim.captureKeys.held);
    EXPECT_TRUE(f.Tww[5].text().empty());
    sim.captureKeys.press(CaptureKey::Cancel);
    sim.loop.runFor(200);
    EXPECT_NE(f.Tww[5].text(), lottery0Point) << "腾讯分分彩's boxes hold 越南河内一分彩's map";
}

TEST_F(CaptureInCycle, ThePointTestEndsWhenAutomaticModeStarts)
{
    sim.loop.runUntil(w.msAt(12, 34, 40));
    sim.input.setPointer(5, 900);
    f.Cmdshidian.click();
    f.Cmdzidong.click();
    EXPECT_LT(f.pointCapture.testStep, 0);
    EXPECT_FALSE(sim.pointGuide.shown);
    EXPECT_EQ(sim.input.pointer().x, 5) << "the pointer is not back where the user had it";
    sim.input.clear();
    sim.loop.runFor(3 * automation::kPointTestStepMs);
    EXPECT_TRUE(sim.input.events().empty()) << "the point test moves the pointer in automatic mode";
}

TEST_F(CaptureInCycle, TheGuideNamesOnlyTheKeysHeldAndASecondClickCancels)
{
    struct Case
    {
        platform::GrabbedKeys grant;
        bool namesF8;
        bool namesEsc;
    };
    const Case cases[] = {{{true, true}, true, true},
                          {{false, true}, false, true},
                          {{true, false}, true, false},
                          {{false, false}, false, false}};
    for (const Case& c : cases) {
        const Text old = f.Tww[0].text();
        sim.captureKeys.grant = c.grant;
        f.Cmdqudian.click();
        ASSERT_EQ(f.pointCapture.step, 0);
        EXPECT_EQ(Contains(sim.pointGuide.guide, u"F8"), c.namesF8) << ToUtf8(sim.pointGuide.guide);
        EXPECT_EQ(Contains(sim.pointGuide.guide, u"Esc"), c.namesEsc) << ToUtf8(sim.pointGuide.guide);
        EXPECT_TRUE(Contains(sim.pointGuide.guide, u"再点取点取消"));
        f.Tww[0].setText(u"7,7");
        f.Cmdqudian.click(); // cancels
        EXPECT_LT(f.pointCapture.step, 0);
        EXPECT_FALSE(sim.captureKeys.held);
        EXPECT_EQ(f.Tww[0].text(), old);
    }
}

} // namespace
} // namespace tessaly::testing
