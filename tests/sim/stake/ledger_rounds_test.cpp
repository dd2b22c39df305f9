// Rounds of draws booked with the stake and ledger pieces in the order the settlement uses them:
// light, counters, stage rule, amount, profit, profit label, record line, ledger labels; the
// "0:15" mark then copies the stake multiple into Text4.
#include "base/convert.h"
#include "stake/ledger.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::stake {
namespace {

struct Rounds : ::testing::Test
{
    testing::SimApp t;
    window::Form1& f = t.form;
    int issue = 125;

    Rounds()
    {
        WireStake(t.app);
        f.unitDivisor = 1000;
        f.Label19.dblClick(); // 分
        f.Label19.dblClick(); // 角
        f.Label19.dblClick(); // 元
        for (const char16_t* item : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(item);
        f.Combo1.setListIndex(0);
        f.Text1.setText(u"1 3 5 7 9 ");
        f.betPlaced = true;
    }

    // One settlement of a draw whose first digit is `first`; false when a step fails (the steps
    // before it stay done).
    bool settle(char16_t first)
    {
        const Text digits = Text(1, first) + u"5826";
        f.latestDraw.digits[0] = first;
        const std::int16_t d = static_cast<std::int16_t>(ReplaceAll(f.Text1.text(), u" ", u"").size());
        const bool hit = CheckHit(f.Text1.text(), f.latestDigits[0]);
        f.Shape1.setFillStyle(window::FillStyle::Solid);
        f.Shape1.setFillColor(hit ? window::kGreen : window::kBlack);
        hit ? BookHit(f) : BookMiss(f);
        if (!ApplyStageRule(f))
            return false;
        auto figures = CurrentStakeFigures(f);
        auto amount = hit ? ExactNetWinOfHit(f, d) : ExactCostOfBet(f, d);
        if (!figures || !amount)
            return false;
        f.profit = *(hit ? f.profit.plus(*amount) : f.profit.minus(*amount));
        if (!RefreshProfitLabel(t.app, d))
            return false;
        const Text drawIssue = u"20240315-" + FormatFourDigits(issue++);
        WriteRecordLine(
            f, BuildRecordLine(f, {drawIssue, u"02:05:00", digits}, hit, *figures, amount->toDouble()));
        RefreshLedgerLabels(t.app);
        f.Text4.setText(FormatInt(f.stakeMultiple)); // the "0:15" mark
        return true;
    }

    Text topLine() const { return f.Text2.text().substr(0, f.Text2.text().find(kCrLf)); }
};

TEST_F(Rounds, HitsAndMissesWriteTheirStreaksAndTheLabelsFollow)
{
    f.Tbts.setText(u"1,2,4,8,16");
    ASSERT_TRUE(settle(u'1'));
    EXPECT_EQ(topLine(), u"0125 02:05:00 15826 中01 13579 万 1 0001 9.7000");
    ASSERT_TRUE(settle(u'3'));
    EXPECT_EQ(topLine(), u"0126 02:05:00 35826 中02 13579 万 1 0001 9.7000");
    ASSERT_TRUE(settle(u'2'));
    EXPECT_EQ(topLine(), u"0127 02:05:00 25826 挂01 13579 万 1 0001 10.0000");
    EXPECT_EQ(f.Text4.text(), u"2");
    EXPECT_EQ(f.Shape1.fillColor(), window::kBlack);
    ASSERT_TRUE(settle(u'9'));
    EXPECT_EQ(topLine(), u"0128 02:05:00 95826 中01 13579 万 1 0002 19.4000");
    EXPECT_EQ(f.Shape1.fillColor(), window::kGreen);

    EXPECT_EQ(f.Label20.caption(), u"中:3,挂:1,75.00%");
    EXPECT_EQ(f.Label14.caption(), u"最大连中:2\r\n 最大连挂:1");
    EXPECT_EQ(FormatFixed(f.profit.toDouble(), 4), u"28.8000");
    EXPECT_EQ(f.Label18.caption(), u"盈利：28.8000\r\n折合：2.8800");
    EXPECT_EQ(f.Label18.foreColor(), window::kRed);
    EXPECT_EQ(f.Text4.text(), u"1");
}

TEST_F(Rounds, AMissPastTheLastEntryFailsAtTheStageStepAndTheBetRepeats)
{
    f.Tbts.setText(u"1,2,4");
    ASSERT_TRUE(settle(u'0'));
    ASSERT_TRUE(settle(u'0'));
    EXPECT_EQ(f.Text4.text(), u"4");
    const Text records = f.Text2.text();
    const Text label = f.Label18.caption();
    const double profit = f.profit.toDouble();

    // The third miss in a row finds no entry: counted, but no money, label or record line.
    EXPECT_FALSE(settle(u'0'));
    EXPECT_EQ(f.missStreak, 3);
    EXPECT_EQ(f.missTotal, 3);
    EXPECT_EQ(f.stakeMultiple, 4);
    EXPECT_EQ(f.Text4.text(), u"4"); // the next bet goes in with the multiple 4 again
    EXPECT_EQ(f.profit.toDouble(), profit);
    EXPECT_EQ(f.Label18.caption(), label);
    EXPECT_EQ(f.Text2.text(), records);
    EXPECT_FALSE(settle(u'0')); // and so does every further miss

    // A hit brings the stage back to the first entry.
    ASSERT_TRUE(settle(u'5'));
    EXPECT_EQ(f.stakeMultiple, 1);
    EXPECT_EQ(topLine(), u"0127 02:05:00 55826 中01 13579 万 1 0004 38.8000");
}

TEST_F(Rounds, AfterAResetTheStreakContinues)
{
    f.Tbts.setText(u"1,2,4");
    ASSERT_TRUE(settle(u'1'));
    ASSERT_TRUE(settle(u'3'));
    f.Label21.dblClick();
    ASSERT_TRUE(settle(u'5'));
    EXPECT_EQ(topLine(), u"0127 02:05:00 55826 中03 13579 万 1 0001 9.7000");
    EXPECT_EQ(f.Label20.caption(), u"中:1,挂:0,100.00%");
    EXPECT_EQ(f.Label18.caption(), u"盈利：9.7000\r\n折合：0.9700");
}

TEST_F(Rounds, WithoutAPlacedBetTheDrawIsBookedButNoMoneyMoves)
{
    f.Tbts.setText(u"1,2,4");
    f.betPlaced = false;
    ASSERT_TRUE(settle(u'2'));
    EXPECT_EQ(topLine(), u"0125 02:05:00 25826 挂01 13579 万 0 0001 0.0000");
    ASSERT_TRUE(settle(u'3'));
    EXPECT_EQ(topLine(), u"0126 02:05:00 35826 中01 13579 万 0 0002 0.0000");
    EXPECT_EQ(f.profit.toDouble(), 0.0);
    EXPECT_EQ(f.Label18.foreColor(), window::kBlack);
    EXPECT_EQ(f.Label20.caption(), u"中:1,挂:1,50.00%");
}

} // namespace
} // namespace tessaly::stake
