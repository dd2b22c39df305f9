// The calibrated points: their text form, the row offset of the number buttons, and the rule
// that an unusable point is never clicked.

#include "automation/bet_entry.h"
#include "automation/click_map.h"
#include "support/case_name.h"
#include "support/sim_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using window::ScreenPoint;

// A table of texts goes through ParseScreenPoint, which answers a point or nullopt. The RowOffset
// tests then fill the form's boxes and either ask ResolveNumberPoint for a shifted point or call
// the click functions and read the simulated input's script. A number button's y is its own y plus
// the row index times the distance in Texcha, so a change to Combo1 or Texcha shows in the next
// call.
struct PointCase
{
    const char* name;
    const char16_t* text;
    // An optional keeps the valid point 0,0 apart from a refused text.
    std::optional<ScreenPoint> point;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the text of a failing
// case instead of its raw bytes.
void PrintTo(const PointCase& c, std::ostream* os)
{
    *os << '"' << ToUtf8(c.text) << '"';
}

class PointText : public ::testing::TestWithParam<PointCase>
{};

TEST_P(PointText, ParsesOrIsUnusable)
{
    EXPECT_EQ(ParseScreenPoint(GetParam().text), GetParam().point);
}

// Both sides of the 16-bit limit are here: 32767 parses and 40000 does not. 1e2 is refused
// although it is a number, so plain digits are needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointText,
    ::testing::Values(
        PointCase{"plain", u"100,200", ScreenPoint{100, 200}},
        PointCase{"blanks_around", u" 100,200 ", ScreenPoint{100, 200}},
        PointCase{"origin", u"0,0", ScreenPoint{0, 0}},
        PointCase{"largest_x", u"32767,1", ScreenPoint{32767, 1}}, PointCase{"empty", u"", std::nullopt},
        PointCase{"blanks_only", u"   ", std::nullopt}, PointCase{"no_comma", u"100", std::nullopt},
        PointCase{"no_x", u",200", std::nullopt}, PointCase{"no_y", u"100,", std::nullopt},
        PointCase{"comma_only", u",", std::nullopt}, PointCase{"three_numbers", u"100,200,300", std::nullopt},
        PointCase{"fraction", u"1.5,200", std::nullopt}, PointCase{"exponent", u"1e2,200", std::nullopt},
        PointCase{"letter", u"x,200", std::nullopt}, PointCase{"beyond_16_bits", u"40000,200", std::nullopt}),
    testing::CaseName());

/// A window with Tww(3) at 100,200 and the five rows of Combo1.
class RowOffset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            t.form.Combo1.addItem(row);
        t.form.Combo1.setListIndex(0);
        t.form.Tww[3].setText(u"100,200");
        t.form.Tww[11].setText(u"560,210");
        t.form.Texcha.setText(u"40");
    }
    testing::SimApp t;
};

TEST_F(RowOffset, EachRowLiesOneDistanceBelowTheLast)
{
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), (ScreenPoint{100, 200}));
    t.form.Combo1.setListIndex(3);
    // Row index 3 at distance 40 adds 120: y goes from 200 to 320, and from 210 to 330 for button
    // 11. x stays.
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), (ScreenPoint{100, 320}));
    EXPECT_EQ(ResolveNumberPoint(t.form, 11), (ScreenPoint{560, 330}));
    // Zero is a usable distance, unlike an empty box: 3 × 0 leaves every row at the first one's y.
    t.form.Texcha.setText(u"0");
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), (ScreenPoint{100, 200}));
}

TEST_F(RowOffset, NoDistanceOrNoRowGivesNoNumberPoint)
{
    t.form.Combo1.setListIndex(2);
    for (const char16_t* distance : {u"", u"x", u"40000"}) {
        t.form.Texcha.setText(distance);
        EXPECT_EQ(ResolveNumberPoint(t.form, 3), std::nullopt) << ToUtf8(distance);
    }
    // A typed text that is none of the items leaves Combo1 without a row: no digit is clicked
    // rather than one a row above the first.
    t.form.Texcha.setText(u"40");
    t.form.Combo1.setTypedText(u"定位胆");
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), std::nullopt);
}

TEST_F(RowOffset, SixteenBitOverflowGivesNoPoint)
{
    // The last row has the largest factor, 4. The distance 8192 fits 16 bits by itself, so it is
    // the product that fails.
    t.form.Combo1.setListIndex(4);
    t.form.Texcha.setText(u"8192"); // 4 × 8192 = 32768
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), std::nullopt);
    t.form.Texcha.setText(u"8000"); // 32000 + 200 fits, 32000 + 32767 does not
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), (ScreenPoint{100, 32200}));
    // The sum is checked as well as the product: 32000 + 32767 = 64767 is past 32767.
    t.form.Tww[3].setText(u"100,32767");
    EXPECT_EQ(ResolveNumberPoint(t.form, 3), std::nullopt);
}

TEST_F(RowOffset, OnlyTheNumberButtonsHaveRows)
{
    EXPECT_EQ(ResolveNumberPoint(t.form, 10), std::nullopt);
    EXPECT_EQ(ResolveNumberPoint(t.form, 12), std::nullopt);
    EXPECT_EQ(ResolveNumberPoint(t.form, -1), std::nullopt);

    // With a row offset the free point would land at 500 + 4 × 40 = 660; the script shows it
    // clicked at 500.
    t.form.Combo1.setListIndex(4);
    t.form.Tww[10].setText(u"300,500");
    ClickAnyPoint(t.app);
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 300,500", "click 300,500"));
    EXPECT_EQ(t.form.cursorPos, (ScreenPoint{300, 500}));
    EXPECT_EQ(t.sim.windowing.topmostCalls, 1);
}

TEST_F(RowOffset, AnUnusablePointIsNeverClicked)
{
    // A recognisable start position, so that a skipped click that still wrote cursorPos would
    // show.
    t.form.cursorPos = {7, 8};
    t.form.Combo1.setListIndex(1);
    ClickNumberButton(t.app, 4); // Tww(4) empty
    ClickBetButton(t.app);       // Tok empty
    t.form.Tww[10].setText(u",200");
    ClickAnyPoint(t.app);
    EXPECT_THAT(t.sim.input.events(), IsEmpty());
    EXPECT_EQ(t.form.cursorPos, (ScreenPoint{7, 8}));
    // The free point's click still brings the window to the top first.
    EXPECT_EQ(t.sim.windowing.topmostCalls, 1);

    // The counter-check: a usable point in the same setup is clicked, at 200 + 1 × 40 = 240.
    ClickNumberButton(t.app, 3);
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 100,240", "click 100,240"));
    EXPECT_EQ(t.form.cursorPos, (ScreenPoint{100, 240}));
}

} // namespace
} // namespace tessaly::automation
