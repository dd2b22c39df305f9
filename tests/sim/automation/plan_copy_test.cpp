// The external plan copy: the double click on the plan tool, the clipboard into Text1, and the
// pointer put back after the manual copy.

#include "automation/bet_entry.h"
#include "automation/plan_copy.h"
#include "support/sim_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PlanCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WireAutomation(t.app);
        f.Twj.setText(u"700,60");
        f.Text1.setText(u"2 4");
        t.sim.clipboard.content = u"1,3,5,7,9";
        t.sim.input.setPointer(15, 25); // where the user left the mouse
    }
    testing::SimApp t;
    window::Form1& f = t.form;
};

TEST_F(PlanCopy, DoubleClicksWaitsAndTakesTheClipboardWithBlanks)
{
    const std::int64_t start = t.sim.clock.nowMs();
    std::int64_t writtenAt = -1;
    f.Text1.onChange = [&] { writtenAt = t.sim.clock.nowMs() - start; };

    CopyExternalPlan(t.app);
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 700,60", "click 700,60", "click 700,60"));
    EXPECT_EQ(t.sim.input.events()[2].atMs - start, 0); // the two clicks in a row: a double click
    EXPECT_THAT(t.sim.loop.sleeps(), ElementsAre(300));
    EXPECT_EQ(writtenAt, 300); // the clipboard is read after the tool's 300 ms
    EXPECT_EQ(f.Text1.text(), u"1 3 5 7 9");
    EXPECT_EQ(f.cursorPos, (window::ScreenPoint{700, 60}));
}

TEST_F(PlanCopy, ClipboardTextIsUsedAsItStands)
{
    for (const auto& [clip, text1] : {std::pair{u"1,3,5,7,9", u"1 3 5 7 9"},
                                      {u"0,2,4\r\n", u"0 2 4 "}, // line breaks made blanks
                                      {u"1\r\n0,5\n", u"1 0 5 "},
                                      {u" 8 9 ", u" 8 9 "},
                                      {u"", u""}}) { // no text empties Text1
        t.sim.clipboard.content = clip;
        CopyExternalPlan(t.app);
        EXPECT_EQ(f.Text1.text(), text1);
    }
    // The entry clicks the digits and ignores the line break.
    EXPECT_EQ(BetCodes(u"0 2 4\r\n"), u"024\r\n");
}

TEST_F(PlanCopy, UnusablePlanPointCopiesNothing)
{
    for (const char16_t* point : {u"", u"700", u",60"}) {
        f.Twj.setText(point);
        CopyExternalPlan(t.app);
    }
    EXPECT_THAT(t.sim.input.events(), IsEmpty());
    EXPECT_EQ(f.Text1.text(), u"2 4");
    f.Twj.setText(u" 700,60");
    CopyExternalPlan(t.app);
    EXPECT_EQ(f.Text1.text(), u"1 3 5 7 9");
}

TEST_F(PlanCopy, ManualCopyPutsThePointerBack)
{
    f.Check1.click(); // ticked
    EXPECT_THAT(t.sim.input.script(),
                ElementsAre("move 700,60", "click 700,60", "click 700,60", "move 15,25"));
    EXPECT_EQ(f.Text1.text(), u"1 3 5 7 9");
    EXPECT_EQ(f.savedCursorPos, (window::ScreenPoint{15, 25}));
    EXPECT_EQ(t.sim.input.pointer(), (platform::PointerPosition{15, 25}));
}

TEST_F(PlanCopy, UntickingOrNoPlanPointCopiesNothingAndKeepsThePointer)
{
    f.Check1.setValue(1);
    t.sim.input.clear();
    t.sim.input.setPointer(15, 25);
    f.Text1.setText(u"2 4");
    f.Check1.click(); // unticked
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 15,25"));

    f.Twj.setText(u"");
    t.sim.input.clear();
    f.Check1.click(); // ticked, but nothing to double-click
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 15,25"));
    EXPECT_EQ(f.Text1.text(), u"2 4");
    EXPECT_THAT(t.sim.loop.sleeps(), ElementsAre(300)); // only the first copy waited
}

TEST_F(PlanCopy, TimedCopySelectsAndFocusesText1AndLeavesThePointer)
{
    TimedPlanCopy(t.app);
    EXPECT_EQ(f.Text1.text(), u"1 3 5 7 9");
    EXPECT_EQ(f.Text1.selStart(), 0);
    EXPECT_EQ(f.Text1.selLength(), 9);
    EXPECT_EQ(f.Text1.focusRequests(), 1);
    EXPECT_EQ(t.sim.input.pointer(), (platform::PointerPosition{700, 60}));
}

TEST_F(PlanCopy, FrontClickDoubleClicksItsPointOrNothing)
{
    f.Twj1.setText(u"300,40");
    ClickExternalFront(t.app);
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 300,40", "click 300,40", "click 300,40"));
    t.sim.input.clear();
    // The default "0,0" was never calibrated: it lies in the fail-safe corner, where a parked
    // pointer would stop the next bet entry.
    for (TextView corner : {u"0,0", u"3,3"}) {
        f.Twj1.setText(corner);
        ClickExternalFront(t.app);
        EXPECT_THAT(t.sim.input.events(), IsEmpty()) << ToUtf8(Text(corner));
    }
    f.Twj1.setText(u"abc");
    ClickExternalFront(t.app);
    EXPECT_THAT(t.sim.input.events(), IsEmpty());
}

} // namespace
} // namespace tessaly::automation
