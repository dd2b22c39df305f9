#include "drawdata/draw_client.h"
#include "stake/ledger.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::stake {
namespace {

struct Ledger : ::testing::Test
{
    testing::SimApp t;
    // Refers into t, so t has to be declared first.
    window::Form1& f = t.form;
    Ledger()
    {
        // Connects the form's handlers; without it the double-click on Label21 in the reset test
        // would do nothing.
        WireStake(t.app);
        f.unitDivisor = 1000;
        // The order of the items matters: the record line shows the first character of the
        // selected one, 万 at index 0 and 个 at index 4.
        for (const char16_t* item : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(item);
        f.Combo1.setListIndex(0);
    }
};

// Gives crLfPairs + 1 lines, since the last one has no line break after it.
Text Lines(int crLfPairs)
{
    Text text = u"0001 x";
    for (int i = 0; i < crLfPairs; ++i)
        text += u"\r\n0001 x";
    return text;
}

TEST(CheckHit, FindsTheDrawnDigitAmongTheBetDigits)
{
    EXPECT_TRUE(CheckHit(u"1 3 5 7 9", u"3"));
    EXPECT_FALSE(CheckHit(u"1 5 7 9", u"3"));
    EXPECT_TRUE(CheckHit(u"0 ", u"0"));
    EXPECT_FALSE(CheckHit(u"1 3 5", u"")); // an empty digit never hits
    EXPECT_FALSE(CheckHit(u"", u"3"));
}

// A hit ends the miss streak and a miss ends the hit streak, while the totals keep growing.
TEST_F(Ledger, BookingsMoveTheCountersAndTheStreaks)
{
    BookHit(f);
    BookHit(f);
    EXPECT_EQ(f.hitTotal, 2);
    EXPECT_EQ(f.hitStreak, 2);
    BookMiss(f);
    EXPECT_EQ(f.missTotal, 1);
    EXPECT_EQ(f.missStreak, 1);
    EXPECT_EQ(f.hitStreak, 0);
    BookHit(f);
    EXPECT_EQ(f.missStreak, 0);
    EXPECT_EQ(f.hitStreak, 1);
    EXPECT_EQ(f.profit.toDouble(), 0.0); // the money is the settlement's step after the stage rule
}

TEST_F(Ledger, CountersStopAt32767InsteadOfWrapping)
{
    f.hitTotal = kCounterMax;
    f.hitStreak = kCounterMax;
    f.missTotal = kCounterMax - 1;
    f.missStreak = kCounterMax;
    BookHit(f);
    EXPECT_EQ(f.hitTotal, kCounterMax);
    EXPECT_EQ(f.hitStreak, kCounterMax);
    f.missStreak = kCounterMax;
    BookMiss(f);
    BookMiss(f);
    EXPECT_EQ(f.missTotal, kCounterMax);
    EXPECT_EQ(f.missStreak, kCounterMax);
    // The stage past any sequence fails the stage rule rather than picking a wrapped entry.
    f.Tbts.setText(u"1,2,4");
    f.stakeMultiple = 4;
    EXPECT_FALSE(ApplyStageRule(f));
    EXPECT_EQ(f.stakeMultiple, 4);
    std::int16_t wins = kCounterMax - 1;
    CountUp(wins);
    CountUp(wins);
    EXPECT_EQ(wins, kCounterMax);
    EXPECT_EQ(HitRateCaption(f.hitTotal, f.missTotal), u"中:32767,挂:32767,50.00%");
    f.hitStreak = kCounterMax;
    EXPECT_EQ(BuildRecordLine(f, {u"20240315-0125", u"02:05:00", u"15826"}, true, {1, 1}, 9.7),
              u"0125 02:05:00 15826 中32767  万 1 0001 9.7000");
}

TEST_F(Ledger, TheRecordLineOfASettledDraw)
{
    f.Text1.setText(u"1 3 5 7 9 ");
    f.hitStreak = 1;
    const settlement::DrawPieces draw{u"20240315-0125", u"02:05:00", u"15826"};
    EXPECT_EQ(BuildRecordLine(f, draw, true, {1, 1}, 9.7),
              u"0125 02:05:00 15826 中01 13579 万 1 0001 9.7000");

    f.missStreak = 3;
    f.Combo1.setListIndex(4);
    EXPECT_EQ(BuildRecordLine(f, draw, false, {1, 12}, 120.0),
              u"0125 02:05:00 15826 挂03 13579 个 1 0012 120.0000");
    // No bet counting: the flag 0, M as usual, no amount.
    EXPECT_EQ(BuildRecordLine(f, draw, false, {0, 1}, 0.0),
              u"0125 02:05:00 15826 挂03 13579 个 0 0001 0.0000");
}

TEST_F(Ledger, WriteRecordLinePutsTheLineOnTop)
{
    WriteRecordLine(f, u"first");
    WriteRecordLine(f, u"second");
    // Each line is stored with its own CR LF, so a new one can be put in front without joining the
    // old text.
    EXPECT_EQ(f.Text2.text(), u"second\r\nfirst\r\n");
}

TEST(HitRateCaption, ShowsCountsAndTheRateWithTwoDecimals)
{
    EXPECT_EQ(HitRateCaption(3, 1), u"中:3,挂:1,75.00%");
    EXPECT_EQ(HitRateCaption(1, 2), u"中:1,挂:2,33.33%");
    EXPECT_EQ(HitRateCaption(2, 1), u"中:2,挂:1,66.67%");
    EXPECT_EQ(HitRateCaption(0, 5), u"中:0,挂:5,0.00%");
    EXPECT_EQ(HitRateCaption(0, 0), u"中:0,挂:0,0.00%");
    // 32767 of 32768 is 99.997 percent, so rounding to two decimals shows 100.00 despite the miss.
    EXPECT_EQ(HitRateCaption(32767, 1), u"中:32767,挂:1,100.00%");
    // Exact halves round away from zero.
    EXPECT_EQ(HitRateCaption(1, 31), u"中:1,挂:31,3.13%");
    // 1 of 160 is 0.625 percent, which becomes 0.63.
    EXPECT_EQ(HitRateCaption(1, 159), u"中:1,挂:159,0.63%");
}

TEST_F(Ledger, LedgerLabelsReadTheRecordsBoxAndTheCounters)
{
    // The streak label depends on how the records are written: "挂3" has one digit and is not
    // counted, while "中100" is read whole.
    const struct
    {
        const char16_t* records;
        const char16_t* streaks;
    } cases[] = {
        {u"", u"最大连中:0\r\n 最大连挂:0"},
        {u"0127 a 挂01 x\r\n0126 a 中03 x\r\n0125 a 中11 x", u"最大连中:11\r\n 最大连挂:1"},
        {u"中100 挂3", u"最大连中:100\r\n 最大连挂:0"},
        {u"中01\r\n中02\r\n中05", u"最大连中:5\r\n 最大连挂:0"},
    };
    f.hitTotal = 3;
    f.missTotal = 1;
    for (const auto& c : cases) {
        f.Text2.setText(c.records);
        RefreshLedgerLabels(t.app);
        EXPECT_EQ(f.Label14.caption(), c.streaks);
    }
    EXPECT_EQ(f.Label20.caption(), u"中:3,挂:1,75.00%");
    EXPECT_TRUE(f.Label20.opaque());
    EXPECT_EQ(f.Label20.foreColor(), window::kRed);
    // The refresh leaves the caret after the first character with nothing selected.
    EXPECT_EQ(f.Text2.selStart(), 1);
    EXPECT_EQ(f.Text2.selLength(), 0);

    // Red needs a profit above zero, however small; zero and losses are black.
    f.profit = *Decimal::Parse(u"0.0001");
    RefreshLedgerLabels(t.app);
    EXPECT_EQ(f.Label18.foreColor(), window::kRed);
    f.profit = *Decimal::Parse(u"0");
    RefreshLedgerLabels(t.app);
    EXPECT_EQ(f.Label18.foreColor(), window::kBlack);
    f.profit = *Decimal::Parse(u"-3");
    RefreshLedgerLabels(t.app);
    EXPECT_EQ(f.Label18.foreColor(), window::kBlack);
}

TEST_F(Ledger, ResetClearsTotalsAndProfitButKeepsStreaksRecordsAndLight)
{
    f.Text2.setText(u"0126 a 中02 x\r\n0125 a 中01 x\r\n");
    f.hitTotal = 5;
    f.missTotal = 2;
    f.hitStreak = 2;
    f.missStreak = 0;
    f.winCount = 4;
    f.profit = *Decimal::Parse(u"12.5");
    f.Shape1.setFillStyle(window::FillStyle::Solid);
    f.Shape1.setFillColor(window::kGreen);

    f.Label21.dblClick();
    EXPECT_EQ(f.profit.toDouble(), 0.0);
    EXPECT_EQ(f.hitTotal, 0);
    EXPECT_EQ(f.missTotal, 0);
    EXPECT_EQ(f.Label18.caption(), u"盈利：0.0000");
    EXPECT_EQ(f.Label20.caption(), u"中:0,挂:0,0.00%");
    // The streak label shows 0 although Text2 still holds 中02. RefreshLedgerLabels reads the box,
    // so a later refresh would show that streak again.
    EXPECT_EQ(f.Label14.caption(), u"最大连中:0\r\n 最大连挂:0");
    EXPECT_EQ(f.hitStreak, 2);
    EXPECT_EQ(f.winCount, 4);
    EXPECT_EQ(f.Text2.text(), u"0126 a 中02 x\r\n0125 a 中01 x\r\n");
    EXPECT_EQ(f.Shape1.fillColor(), window::kGreen);
    EXPECT_EQ(f.Shape1.fillStyle(), window::FillStyle::Solid);
}

TEST_F(Ledger, TheRecordsBoxIsEmptiedOnceItHoldsTxtclsLines)
{
    // Lines are compared, not pairs: 29 pairs are 30 lines and reach a limit of 30, while 28 pairs
    // are 29 lines and do not. Even an empty-looking box of one line reaches a limit of 1. A limit
    // that is no number never empties the box.
    const struct
    {
        int pairs;
        const char16_t* limit;
        bool emptied;
    } cases[] = {
        {29, u"30", true}, {28, u"30", false},
        {40, u"30", true}, {0, u"1", true},
        {0, u"2", false},  {29, u"", false},
        {29, u"x", false}, {28, u"29.5", false} /* 30 after rounding */,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pairs) + " pairs, txtcls " + ToUtf8(c.limit));
        f.Text2.setText(Lines(c.pairs));
        f.txtcls.setText(c.limit);
        ApplyRecordsLimit(t.app);
        EXPECT_EQ(f.Text2.text().empty(), c.emptied);
    }
}

// The count needs at least two digits, as the record line pads it, so "中3" gives 0. The result is
// text without the leading zero, "5" for 中05.
TEST(FindMaxStreak, ReadsTheLongestTwoDigitCountAfterTheLabel)
{
    EXPECT_EQ(FindMaxStreak(u"0125 中03 x\r\n0126 中11 y", u"中"), u"11");
    EXPECT_EQ(FindMaxStreak(u"中100", u"中"), u"100");
    EXPECT_EQ(FindMaxStreak(u"中3", u"中"), u"0");
    EXPECT_EQ(FindMaxStreak(u"", u"挂"), u"0");
    EXPECT_EQ(FindMaxStreak(u"挂01 中02 中05", u"中"), u"5");
}

} // namespace
} // namespace tessaly::stake
