// The sim's betting page: the recorded clicks and keys select, type and bet on it at their
// virtual times, its faults spoil what follows them, and its captures read as the page check
// must read them.

#include "platform/sim/sim_betting_page.h"

#include <gtest/gtest.h>

namespace tessaly::platform::sim {
namespace {

using pagecheck::Look;
using pagecheck::Point;

class SimPage : public ::testing::Test
{
protected:
    void Click(Point p)
    {
        input.moveTo(p.x, p.y);
        input.leftClick();
        clock.advance(300);
    }
    void Key(int vk)
    {
        input.keyDown(vk);
        input.keyUp(vk);
        clock.advance(100);
    }
    /// The multiplier typed as the bet entry types it: a click, Backspace, Ctrl+A, the digits.
    void TypeMultiplier(const std::string& digits)
    {
        Click(page.multiplierPoint());
        Key(kVkBack);
        input.keyDown(kVkControl);
        Key(kVkA);
        input.keyUp(kVkControl);
        for (const char c : digits) {
            Key(kVk0 + (c - '0'));
        }
    }
    pagecheck::ButtonReferences References(int row, int digit)
    {
        const pagecheck::Rect r = pagecheck::ReferenceRect(page.digitPoint(row, digit));
        pagecheck::ButtonReferences refs;
        refs.unselected = page.capture(r).value();
        Click(page.digitPoint(row, digit));
        refs.selected = page.capture(r).value();
        Click(page.digitPoint(row, digit));
        return refs;
    }
    pagecheck::ButtonReading Read(const pagecheck::ButtonReferences& refs, int row, int digit)
    {
        return pagecheck::ReadButton(
            refs, page.capture(pagecheck::SearchRect(page.digitPoint(row, digit))).value());
    }

    SimClock clock;
    RecordingInput input{clock};
    SimBettingPage page{clock, input, {0, 0}};
};

TEST_F(SimPage, TakesTheBetAsClickedAndTypedAndClearsTheRows)
{
    for (const int d : {1, 3, 5}) {
        Click(page.digitPoint(2, d));
    }
    Click(page.digitPoint(2, 3)); // a second click takes it off
    EXPECT_TRUE(page.selected(2, 5));
    EXPECT_FALSE(page.selected(2, 3));
    TypeMultiplier("12");
    EXPECT_EQ(page.multiplier(), "12");
    Click(page.betPoint());
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows, (std::array<std::vector<int>, 5>{{{}, {}, {1, 5}, {}, {}}}));
    EXPECT_EQ(page.bets()[0].multiplier, "12");
    EXPECT_FALSE(page.selected(2, 5));
    EXPECT_EQ(page.capture({1275, 0, 10, 10}), std::nullopt);
}

TEST_F(SimPage, ItsCapturesReadAsTheCheckReadsEachFault)
{
    const pagecheck::ButtonReferences refs = References(0, 4);
    EXPECT_EQ(Read(refs, 0, 4).look, Look::Unselected);
    Click(page.digitPoint(0, 4));
    EXPECT_EQ(Read(refs, 0, 4).look, Look::Selected);
    Click(page.digitPoint(0, 4));

    const pagecheck::Rect field = pagecheck::ReferenceRect(page.multiplierPoint(), {40, 10});
    const pagecheck::Image before = page.capture(field).value();
    TypeMultiplier("48");
    EXPECT_TRUE(pagecheck::Changed(before, page.capture(field).value()));
    // The text the field already held looks as it did; the field as Ctrl+A left it (its text
    // highlighted) differs from it either way.
    const pagecheck::Image typed = page.capture(field).value();
    Click(page.multiplierPoint());
    input.keyDown(kVkControl);
    Key(kVkA);
    input.keyUp(kVkControl);
    const pagecheck::Image highlighted = page.capture(field).value();
    Key(kVk0 + 4);
    Key(kVk0 + 8);
    EXPECT_FALSE(pagecheck::Changed(typed, page.capture(field).value()));
    EXPECT_TRUE(pagecheck::Changed(highlighted, page.capture(field).value()));

    struct Case
    {
        const char* name;
        PageFault fault;
        int amount;
        Look look;
        pagecheck::Shift shift;
    };
    for (const Case& c : {Case{"scrolled by 3", PageFault::Scroll, 3, Look::Unselected, {0, -3}},
                          Case{"scrolled by 30", PageFault::Scroll, 30, Look::Neither, {}},
                          Case{"zoomed", PageFault::Zoom, 125, Look::Neither, {}},
                          Case{"covered", PageFault::Overlay, -1, Look::Neither, {}},
                          Case{"disabled", PageFault::Disabled, -1, Look::Neither, {}},
                          Case{"refusing", PageFault::Refuse, -1, Look::Unselected, {}}}) {
        page.setFault(c.fault, c.amount);
        const pagecheck::ButtonReading reading = Read(refs, 0, 4);
        EXPECT_EQ(reading.look, c.look) << c.name;
        EXPECT_EQ(reading.shift, c.shift) << c.name;
        page.setFault(PageFault::None);
    }
}

TEST_F(SimPage, ACoveredOrDisabledRowTakesNoDigitAndAScrolledOneTakesItInTheNextRow)
{
    page.setFault(PageFault::Overlay);
    Click(page.digitPoint(0, 1));
    page.setFault(PageFault::Disabled);
    Click(page.digitPoint(0, 2));
    page.setFault(PageFault::Scroll);
    Click(page.digitPoint(0, 3));
    page.setFault(PageFault::None);
    Click(page.betPoint());
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows, (std::array<std::vector<int>, 5>{{{}, {3}, {}, {}, {}}}));
}

TEST_F(SimPage, ARefusedBetKeepsTheSelectionAndASlowOneIsTakenAfterItsDelay)
{
    page.setFault(PageFault::Refuse);
    Click(page.digitPoint(1, 7));
    Click(page.betPoint());
    EXPECT_TRUE(page.bets().empty());
    ASSERT_EQ(page.refused().size(), 1u);
    EXPECT_EQ(page.refused()[0].rows[1], std::vector<int>{7});
    EXPECT_TRUE(page.selected(1, 7));

    page.setFault(PageFault::SlowBet);
    Click(page.betPoint());
    const std::int64_t clickedAt = clock.nowMs() - 300;
    clock.advance(1600);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_TRUE(page.selected(1, 7));
    clock.advance(200);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].atMs, clickedAt + 2000);
    EXPECT_FALSE(page.selected(1, 7));
}

// A fault set for a virtual moment meets only the input recorded from that moment on, however
// late the page is looked at.
TEST_F(SimPage, AFaultAtAMomentSpoilsOnlyWhatFollowsIt)
{
    page.setFaultAt(clock.nowMs() + 450, PageFault::Overlay);
    Click(page.digitPoint(0, 1)); // at +0
    Click(page.digitPoint(0, 2)); // at +300
    Click(page.digitPoint(0, 3)); // at +600: covered
    EXPECT_TRUE(page.selected(0, 1));
    EXPECT_TRUE(page.selected(0, 2));
    EXPECT_FALSE(page.selected(0, 3));
}

} // namespace
} // namespace tessaly::platform::sim
