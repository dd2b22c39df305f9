// The point capture and the point test on the sim desktop: the points come from where the
// pointer is when F8 arrives (or after it rested), the boxes fill through the model, Esc puts
// the old texts back, nothing is saved, and the test moves without a single click.
#include "automation/point_capture.h"
#include "base/convert.h"
#include "program/startup.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

using platform::CaptureKey;

struct PointCapture : ::testing::Test
{
    SimApp t;
    window::Form1& f = t.form;
    int changes = 0;

    void SetUp() override
    {
        program::WireForm(t.app);
        program::StartTimers(t.app);
        // Only the pacing timer runs here: no draw, no status line.
        f.Timer1.setEnabled(false);
        f.Timer2.setEnabled(false);
        for (std::size_t i = 0; i < 12; ++i)
            f.Tww[i].setText(u"1,1");
        f.Texcha.setText(u"5");
        f.Tbt.setText(u"2,2");
        f.Tok.setText(u"3,3");
        f.Twj.setText(u"4,4");
        f.Twj1.setText(u"0,0");
        f.Tbt.onChange = [this] { ++changes; };
    }
    /// The user points at (x, y) and presses F8; one tick of the pacing timer sees it.
    void take(int x, int y)
    {
        t.sim.input.setPointer(x, y);
        t.sim.captureKeys.press(CaptureKey::Take);
        t.sim.loop.runFor(100);
    }
    /// The page's points: digit d of the first row at (100 + 40 d, 300), rows 40 px apart.
    void captureAll()
    {
        for (int d = 0; d <= 9; ++d)
            take(100 + 40 * d, 300);
        take(500, 300); // digit 10
        take(700, 500); // multiplier
        take(800, 600); // bet button
        take(50, 50);   // free point
        take(100, 340); // digit 0 of the second row
    }
};

TEST_F(PointCapture, F8TakesEachPointIntoItsBoxInTurn)
{
    f.Cmdqudian.click();
    EXPECT_TRUE(t.sim.captureKeys.held);
    EXPECT_TRUE(Contains(t.sim.pointGuide.guide, u"万位 数字0"));
    take(100, 300);
    EXPECT_TRUE(Contains(t.sim.pointGuide.guide, u"万位 数字1")) << ToUtf8(t.sim.pointGuide.guide);
    for (int d = 1; d <= 9; ++d)
        take(100 + 40 * d, 300);
    take(500, 300);
    take(700, 500);
    take(800, 600);
    take(50, 50);
    EXPECT_TRUE(Contains(t.sim.pointGuide.guide, u"千位 数字0"));
    take(100, 340);

    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(f.Tww[static_cast<std::size_t>(d)].text(),
                  FromAscii(std::to_string(100 + 40 * d) + ",300"));
    EXPECT_EQ(f.Tww[11].text(), u"500,300");
    EXPECT_EQ(f.Tbt.text(), u"700,500");
    EXPECT_EQ(f.Tok.text(), u"800,600");
    EXPECT_EQ(f.Tww[10].text(), u"50,50");
    EXPECT_EQ(f.Texcha.text(), u"40");
    EXPECT_EQ(changes, 1); // the box's Change ran, as for a typed text
    // The plan points are not asked for without Check1, and the capture is over.
    EXPECT_EQ(f.Twj.text(), u"4,4");
    EXPECT_FALSE(t.sim.captureKeys.held);
    EXPECT_FALSE(t.sim.pointGuide.shown);
    EXPECT_FALSE(f.Timer4.enabled());
    // Nothing saved, nothing clicked.
    EXPECT_TRUE(t.sim.files.contents.empty());
    EXPECT_TRUE(t.sim.input.events().empty());
}

TEST_F(PointCapture, APressReadLateIsTakenWhereItWasPressed)
{
    f.Cmdqudian.click();
    take(100, 300);
    // F8 on digit 1, and the pointer already on digit 2 when the tick reads the press.
    t.sim.input.setPointer(140, 300);
    t.sim.captureKeys.press(CaptureKey::Take);
    t.sim.input.setPointer(180, 300);
    t.sim.loop.runFor(100);
    EXPECT_EQ(f.Tww[1].text(), u"140,300");
    // Digit 2 is still wanted, and F8 there takes it.
    EXPECT_EQ(f.Tww[2].text(), u"1,1");
    take(180, 300);
    EXPECT_EQ(f.Tww[2].text(), u"180,300");
}

TEST_F(PointCapture, WithCheck1ThePlanPointsFollow)
{
    f.Check1.setValue(1);
    f.Cmdqudian.click();
    captureAll();
    EXPECT_TRUE(t.sim.captureKeys.held);
    take(900, 100);
    take(910, 110);
    EXPECT_EQ(f.Twj.text(), u"900,100");
    EXPECT_EQ(f.Twj1.text(), u"910,110");
    EXPECT_FALSE(t.sim.captureKeys.held);
}

TEST_F(PointCapture, EscPutsEveryBoxBackAsItWas)
{
    f.Cmdqudian.click();
    take(100, 300);
    take(140, 300);
    changes = 0;
    t.sim.captureKeys.press(CaptureKey::Cancel);
    t.sim.loop.runFor(100);
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
    EXPECT_EQ(f.Tww[1].text(), u"1,1");
    EXPECT_EQ(f.Texcha.text(), u"5");
    EXPECT_EQ(changes, 0); // boxes that never changed are not written again
    EXPECT_FALSE(t.sim.captureKeys.held);
    EXPECT_FALSE(t.sim.pointGuide.shown);
    // F8 after the end does nothing.
    take(7, 7);
    EXPECT_EQ(f.Tww[2].text(), u"1,1");
}

TEST_F(PointCapture, ThreeSecondsAtRestTakeThePointOnlyAfterThePointerMoved)
{
    t.sim.input.setPointer(10, 10);
    f.Cmdqudian.click();
    t.sim.loop.runFor(5000); // never moved: nothing taken
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
    t.sim.input.setPointer(100, 300);
    t.sim.loop.runFor(2900);
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
    t.sim.loop.runFor(200);
    EXPECT_EQ(f.Tww[0].text(), u"100,300");
    // Resting on for another 3 s does not take digit 1 at the same place.
    t.sim.loop.runFor(4000);
    EXPECT_EQ(f.Tww[1].text(), u"1,1");
    t.sim.input.setPointer(140, 300);
    t.sim.loop.runFor(3100);
    EXPECT_EQ(f.Tww[1].text(), u"140,300");
}

TEST_F(PointCapture, WithoutTheKeysTheCaptureGoesByRestAlone)
{
    t.sim.captureKeys.grant = {};
    f.Cmdqudian.click();
    EXPECT_TRUE(t.sim.pointGuide.shown);
    t.sim.input.setPointer(100, 300);
    t.sim.loop.runFor(3200);
    EXPECT_EQ(f.Tww[0].text(), u"100,300");
}

TEST_F(PointCapture, ASecondRowAboveTheFirstIsAskedForAgain)
{
    f.Cmdqudian.click();
    for (int i = 0; i < 14; ++i)
        take(100 + i, 300);
    take(100, 260);
    EXPECT_EQ(f.Texcha.text(), u"5");
    EXPECT_TRUE(t.sim.captureKeys.held);
    take(100, 345);
    EXPECT_EQ(f.Texcha.text(), u"45");
}

TEST_F(PointCapture, ThePointTestVisitsEveryPointWithAMarkerAndClicksNothing)
{
    f.Cmdqudian.click();
    captureAll();
    t.sim.input.setPointer(5, 6);
    t.sim.input.clear();
    f.Cmdshidian.click();
    t.sim.loop.runFor(20 * automation::kPointTestStepMs);
    std::vector<std::string> expected;
    for (int d = 0; d <= 9; ++d)
        expected.push_back("move " + std::to_string(100 + 40 * d) + ",300");
    for (const char* p :
         {"move 500,300", "move 700,500", "move 800,600", "move 50,50", "move 100,340", "move 5,6"})
        expected.push_back(p);
    EXPECT_EQ(t.sim.input.script(), expected);
    ASSERT_EQ(t.sim.pointGuide.markers.size(), 15u);
    EXPECT_EQ(t.sim.pointGuide.markers[11].x, 700);
    EXPECT_EQ(t.sim.pointGuide.markers[11].label, u"倍率输入框");
    EXPECT_FALSE(t.sim.pointGuide.shown);
    EXPECT_FALSE(f.Timer4.enabled());
}

TEST_F(PointCapture, AutomaticModeAndTheCaptureExcludeEachOther)
{
    // A capture under way is given up (old texts back) when automatic mode starts.
    f.Cmdqudian.click();
    take(100, 300);
    f.Cmdzidong.click();
    t.sim.loop.runFor(200);
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
    EXPECT_FALSE(t.sim.captureKeys.held);
    // In automatic mode neither starts.
    f.Cmdqudian.click();
    EXPECT_FALSE(t.sim.pointGuide.shown);
    f.Cmdshidian.click();
    t.sim.loop.runFor(2000);
    EXPECT_TRUE(t.sim.input.events().empty());
    EXPECT_TRUE(t.sim.pointGuide.markers.empty());
}

TEST_F(PointCapture, ClearingCheck1DuringThePlanPointsEndsTheCapture)
{
    f.Check1.setValue(1);
    f.Cmdqudian.click();
    captureAll();
    f.Check1.setValue(0);
    take(900, 100);
    EXPECT_EQ(f.Twj.text(), u"4,4");
    EXPECT_FALSE(t.sim.captureKeys.held);
    EXPECT_EQ(f.pointCapture.step, -1);
}

} // namespace
} // namespace tessaly::testing
