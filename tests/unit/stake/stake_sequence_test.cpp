/*
 * Tests the chain from the typed stake sequence to the money figures. A change of Tbts parses the
 * sequence into the form and derives its cost, tooltip and default stop loss from the unit
 * divisor, the digit count in Text6 and the base multiplier in Text5. The later tests compute a
 * bet's multiple, cost and net win from the same boxes, and pick the next multiple by the miss
 * streak. Most figures come back as optionals, and a failed calculation leaves the earlier display
 * in place.
 */
#include "base/convert.h"
#include "stake/stake_sequence.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::stake {
namespace {

// A window as start-up leaves it for this subsystem: handlers wired, the unit at 厘.
struct StakeWindow : ::testing::Test
{
    testing::SimApp t;
    window::Form1& f = t.form;
    StakeWindow()
    {
        // Needed for the tests that only write a box or double-click a label: the wired handlers
        // do the parsing and refreshing.
        WireStake(t.app);
        f.unitDivisor = 1000;
    }
    // Sets what a double-click on Label19 would set, but refreshes nothing. The tooltip and stop
    // loss keep the old unit until a test changes Tbts or Text5.
    void setUnit(TextView caption, std::int16_t divisor)
    {
        f.Label19.setCaption(caption);
        f.unitDivisor = divisor;
    }
};

struct ParseCase
{
    const char16_t* text;
    std::vector<Text> entries;
    std::int16_t sum;
};

TEST(ParseStakeSequence, SplitsAtEveryCommaAndSumsTheNumbersIn16Bits)
{
    // An empty text has no entries at all, but a trailing comma adds an empty one. Entries stay as
    // typed, blanks included, because stages are counted by position; those that are no number add
    // nothing to the sum.
    const ParseCase cases[] = {
        {u"1,2,4,8,16", {u"1", u"2", u"4", u"8", u"16"}, 31},
        {u"", {}, 0},
        {u"1,2,,4", {u"1", u"2", u"", u"4"}, 7},
        {u"1,2,", {u"1", u"2", u""}, 3},
        {u"1,x,3", {u"1", u"x", u"3"}, 4},
        // 30000 + 30000 would leave the 16-bit range: that entry adds nothing, the next still does.
        {u"30000,30000,5", {u"30000", u"30000", u"5"}, 30005},
        // An entry outside the 16-bit range does not convert at all.
        {u"40000,1", {u"40000", u"1"}, 1},
        {u"2.5,3.5, 1 ", {u"2.5", u"3.5", u" 1 "}, 7},
        {u"-5,3", {u"-5", u"3"}, -2},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        ParsedSequence parsed = ParseStakeSequence(c.text);
        EXPECT_EQ(parsed.entries, c.entries);
        EXPECT_EQ(parsed.sum, c.sum);
    }
}

TEST_F(StakeWindow, TbtsChangeKeepsTheSequenceAndShowsItsCostInTheTooltip)
{
    f.Tbts.setText(u"1,2,4,8,16");
    EXPECT_EQ(f.stakeSequenceText, u"1,2,4,8,16");
    EXPECT_EQ(f.stakeSequence.size(), 5u);
    EXPECT_EQ(f.stakeSum, 31);
    // After the sum come the cost at multiplier 1 and the cost at Text5. The first is sum × 2 ×
    // Text6 / divisor, here 31 × 2 × 5 / 1000 = 0.31.
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 0.3100,0.3100");
    EXPECT_EQ(f.Textxia.text(), u"1");

    f.Tbts.setText(u"");
    EXPECT_TRUE(f.stakeSequence.empty());
    EXPECT_EQ(f.stakeSum, 0);
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 0, 0.0000,0.0000");
    EXPECT_EQ(f.Textxia.text(), u"1");
}

// The stop loss is the next whole number above the second cost: 620 gives 621 and 8.4 gives 9. It
// is strictly above, so a cost of 0 still gives 1.
TEST_F(StakeWindow, TheDefaultStopLossLiesJustAboveTheCostAtTheBaseMultiplier)
{
    setUnit(u"元：", 1);
    f.Text5.setText(u"2");
    f.Tbts.setText(u"1,2,4,8,16");
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 310.0000,620.0000");
    EXPECT_EQ(f.Textxia.text(), u"621");
    setUnit(u"角：", 10);
    f.Text6.setText(u"3");
    f.Tbts.setText(u"1,2,4");
    // 7 × 2 × 3 / 10 = 4.2, and twice that for the multiplier 2 in Text5.
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 7, 4.2000,8.4000");
    EXPECT_EQ(f.Textxia.text(), u"9");
}

TEST_F(StakeWindow, FiguresThatCannotBeComputedLeaveTooltipAndStopLossAlone)
{
    f.Tbts.setText(u"1,2,4,8,16");
    const Text tip = f.Tbts.toolTip();
    struct Case
    {
        const char16_t* text5;
        const char16_t* text6;
    } cases[] = {{u"", u"5"}, {u"1", u""}, {u"abc", u"5"}, {u"2000", u"5"} /* 2000 × 31 leaves 16 bits */};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text5) + " / " + ToUtf8(c.text6));
        // Good values come first so that each case starts from the same tooltip, whatever the case
        // before left in the boxes.
        f.Text5.setText(u"1");
        f.Text6.setText(u"5");
        f.Tbts.setText(u"1,2,4,8,16");
        // A successful calculation would put 1 here, so 77 shows whether the stop loss was
        // written.
        f.Textxia.setText(u"77");
        f.Text5.setText(c.text5);
        f.Text6.setText(c.text6);
        // The extra 0 makes the text differ, and thus counts as a change, while the sum stays 31.
        f.Tbts.setText(u"1,2,4,8,16,0");
        EXPECT_EQ(f.stakeSequence.size(), 6u); // the parse itself still happens
        EXPECT_EQ(f.Tbts.toolTip(), tip);
        EXPECT_EQ(f.Textxia.text(), u"77");
    }
}

TEST_F(StakeWindow, Label19CyclesTheUnitAndRefreshesWhatDependsOnIt)
{
    // The unit goes from 厘 to 分, 角, 元 and back to 厘, so the fifth step repeats the first.
    const struct
    {
        const char16_t* caption;
        std::int16_t divisor;
    } steps[] = {{u"分：", 100}, {u"角：", 10}, {u"元：", 1}, {u"厘：", 1000}, {u"分：", 100}};
    f.Tbts.setText(u"1,2,4,8,16");
    f.profit = *Decimal::Parse(u"9.7");
    for (const auto& step : steps) {
        f.Label19.dblClick();
        EXPECT_EQ(f.Label19.caption(), step.caption);
        EXPECT_EQ(f.unitDivisor, step.divisor);
    }
    // Five double-clicks from 厘 end on 分; the tooltip and the label follow the new unit, the
    // profit stays as it was booked.
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 3.1000,3.1000");
    EXPECT_EQ(f.Textxia.text(), u"4");
    // The second figure is profit × divisor / (2 × Text6 × Text5), here 9.7 × 100 / 10 = 97. It
    // restates the profit in units of one bet, so it moves with the unit although the profit does
    // not.
    EXPECT_EQ(f.Label18.caption(), u"盈利：9.7000\r\n折合：97.0000");
    EXPECT_EQ(f.profit.toDouble(), 9.7);
}

TEST_F(StakeWindow, Text6ChangeRefreshesTheProfitLabelOnlyAndText5ChangeAllThree)
{
    f.Tbts.setText(u"1,2,4,8,16");
    setUnit(u"元：", 1);
    f.profit = *Decimal::Parse(u"20");
    // Only the profit label follows this box: 20 / (2 × 2 × 1) = 5. The cost figures catch up at
    // the Text5 change below, which yields 31 × 2 × 2 = 124 and, doubled, 248.
    f.Text6.setText(u"2");
    EXPECT_EQ(f.Label18.caption(), u"盈利：20.0000\r\n折合：5.0000");
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 0.3100,0.3100"); // left from the 厘 parse
    EXPECT_EQ(f.Textxia.text(), u"1");

    f.Text5.setText(u"2");
    EXPECT_EQ(f.Label18.caption(), u"盈利：20.0000\r\n折合：2.5000");
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 124.0000,248.0000");
    EXPECT_EQ(f.Textxia.text(), u"249");
}

TEST_F(StakeWindow, WithText6EmptyAText5ChangeDoesNothing)
{
    f.Tbts.setText(u"1,2,4,8,16");
    // A known caption without figures, so that any refresh of the label would show.
    f.Label18.setCaption(u"盈利：");
    f.Text6.setText(u"");
    f.Text5.setText(u"3");
    EXPECT_EQ(f.Label18.caption(), u"盈利：");
    EXPECT_EQ(f.Tbts.toolTip(), u"倍投数列逗号隔开 31, 0.3100,0.3100");
    EXPECT_EQ(f.Textxia.text(), u"1");
}

TEST_F(StakeWindow, TyczqTurnsALoneZeroIntoOne)
{
    const struct
    {
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {{u"0", u"1"}, {u"00", u"00"}, {u"10", u"10"}, {u"", u""}};
    for (const auto& c : cases) {
        // Writing 7 first gives each case the same starting text and makes the next write a real
        // change. The handler matches exactly "0", so "00" and an empty box stay as typed.
        f.Tyczq.setText(u"7");
        f.Tyczq.setText(c.typed);
        EXPECT_EQ(f.Tyczq.text(), c.shown) << ToUtf8(c.typed);
    }
}

TEST_F(StakeWindow, ARefreshPeriodWithoutAPositiveNumberCountsAsOne)
{
    const struct
    {
        const char16_t* text;
        std::int16_t period;
    } cases[] = {{u"7", 7}, {u"12", 12}, {u"00", 1}, {u"", 1}, {u"-3", 1}, {u"x", 1}, {u"0", 1}};
    // "0" has already become "1" in the box by the time it is read, but "00" reaches RefreshPeriod
    // as typed and is turned into 1 there.
    for (const auto& c : cases) {
        f.Tyczq.setText(c.text);
        EXPECT_EQ(RefreshPeriod(f), c.period) << ToUtf8(c.text);
    }
}

TEST_F(StakeWindow, AHitBooksTheNetWinAndAMissCostsTheWholeBetAtYuan)
{
    setUnit(u"元：", 1);
    f.betPlaced = true;
    // The 5 is the number of digits bet. They cost 2 each, 10 in all, and the net win has that
    // cost already taken off. Both figures scale with Text4 × Text5: at 4 × 2 they are 8 times as
    // large, and the divisor 1000 then turns 80 into 0.08.
    EXPECT_EQ(FormatFixed(NetWinOfHit(f, 5).value(), 4), u"9.7000");
    EXPECT_EQ(FormatFixed(CostOfBet(f, 5).value(), 4), u"10.0000");
    f.Text4.setText(u"4");
    f.Text5.setText(u"2");
    EXPECT_EQ(FormatFixed(NetWinOfHit(f, 5).value(), 4), u"77.6000");
    EXPECT_EQ(FormatFixed(CostOfBet(f, 5).value(), 4), u"80.0000");
    setUnit(u"厘：", 1000);
    EXPECT_EQ(FormatFixed(CostOfBet(f, 5).value(), 4), u"0.0800");
}

TEST_F(StakeWindow, TheBetCountsOnlyWhenPlacedWithANonZeroMultiple)
{
    struct Case
    {
        bool placed;
        const char16_t* text4;
        const char16_t* text5;
        int flag;
        // Judged apart from the flag: 0.2 × 1 is not zero, so the bet counts, yet the multiple
        // rounds to 0. 1.5 × 3 = 4.5 goes to the even 4. A bet that was not placed has flag 0 but
        // keeps its multiple.
        std::int32_t multiple;
    } cases[] = {
        {true, u"1", u"1", 1, 1},
        {false, u"1", u"1", 0, 1},
        {true, u"0", u"1", 0, 0},
        // M is the exact product to the nearest integer, a half to the even neighbour.
        {true, u"2.5", u"1", 1, 2},
        {true, u"3.5", u"1", 1, 4},
        {true, u"1.5", u"3", 1, 4},
        {true, u"0.2", u"1", 1, 0}, // counts, but rounds to no multiple
        {true, u"0.1", u"0.1", 1, 0},
        {true, u"-2", u"3", 1, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text4) + " x " + ToUtf8(c.text5));
        f.betPlaced = c.placed;
        f.Text4.setText(c.text4);
        f.Text5.setText(c.text5);
        auto figures = CurrentStakeFigures(f);
        // Ends the test on an empty result, since the lines below dereference it.
        ASSERT_TRUE(figures);
        EXPECT_EQ(figures->flag, c.flag);
        EXPECT_EQ(figures->multiple, c.multiple);
    }
}

TEST_F(StakeWindow, MoneyFiguresFailOnBoxesWithoutANumber)
{
    setUnit(u"元：", 1);
    f.betPlaced = true;
    f.Text4.setText(u"65536");
    f.Text5.setText(u"65536"); // 2^32 leaves the 32-bit range
    EXPECT_FALSE(CurrentStakeFigures(f));
    EXPECT_FALSE(CostOfBet(f, 5));
    f.Text4.setText(u"1");
    f.Text5.setText(u"");
    EXPECT_FALSE(CurrentStakeFigures(f));
    EXPECT_FALSE(NetWinOfHit(f, 5));
    f.Text5.setText(u"1");
    f.Tjiangjin.setText(u"abc");
    EXPECT_FALSE(NetWinOfHit(f, 5));
    EXPECT_TRUE(CostOfBet(f, 5)); // the cost needs no prize
    // The cost is divided by the unit, so a divisor of 0 has to give an empty result.
    f.unitDivisor = 0;
    EXPECT_FALSE(CostOfBet(f, 5));
}

TEST_F(StakeWindow, RefreshProfitLabelShowsProfitAndEquivalentOrLeavesTheLabel)
{
    setUnit(u"元：", 1);
    f.profit = *Decimal::Parse(u"9.7");
    EXPECT_TRUE(RefreshProfitLabel(t.app, 5));
    EXPECT_EQ(f.Label18.caption(), u"盈利：9.7000\r\n折合：0.9700");
    f.profit = *Decimal::Parse(u"-30");
    f.Text5.setText(u"3");
    // -30 / (2 × 5 × 3) = -1; the sign of the profit carries over to the second figure.
    EXPECT_TRUE(RefreshProfitLabel(t.app, 5));
    EXPECT_EQ(f.Label18.caption(), u"盈利：-30.0000\r\n折合：-1.0000");

    const Text before = f.Label18.caption();
    // Differs from the profit on display, so a refresh that wrongly went through would change the
    // caption compared at the end.
    f.profit = *Decimal::Parse(u"1");
    EXPECT_FALSE(RefreshProfitLabel(t.app, 0)); // no digits: a divisor of zero
    f.Text5.setText(u"0");
    EXPECT_FALSE(RefreshProfitLabel(t.app, 5));
    f.Text5.setText(u"");
    EXPECT_FALSE(RefreshProfitLabel(t.app, 5));
    EXPECT_EQ(f.Label18.caption(), before);
}

// The miss streak is a zero-based index into the sequence: no miss takes the first entry, two
// misses the third. An index past the end or an entry that is no number fails, while a written 0
// is a valid multiple.
TEST_F(StakeWindow, TheStageRuleTakesEntryMissStreakOrFails)
{
    struct Case
    {
        const char16_t* sequence;
        std::int16_t stage;
        std::optional<std::int16_t> multiple;
    } cases[] = {
        {u"1,2,4", 0, 1},
        {u"1,2,4", 1, 2},
        {u"1,2,4", 2, 4},
        {u"1,2,4", 3, std::nullopt},
        {u"1,,4", 1, std::nullopt},
        {u"1,x,4", 1, std::nullopt},
        {u"1,0,4", 1, 0},
        {u"", 0, std::nullopt},
        {u"1,2,4", 32767, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.sequence) + " @ " + std::to_string(c.stage));
        f.Tbts.setText(c.sequence);
        // 99 occurs in no sequence here, so finding it afterwards proves that a failed rule left
        // the multiple alone.
        f.stakeMultiple = 99;
        f.missStreak = c.stage;
        EXPECT_EQ(ApplyStageRule(f), c.multiple.has_value());
        EXPECT_EQ(f.stakeMultiple, c.multiple.value_or(99));
    }
}

} // namespace
} // namespace tessaly::stake
