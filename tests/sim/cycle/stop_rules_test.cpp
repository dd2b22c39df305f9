// The stop rules inside the settlement: limits, the planned count and the repeats of the drawn
// digit, with the real handlers and scripted draws.
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <map>

namespace tessaly::testing {
namespace {

/// Automatic mode with bets entered, at the 元 unit (prize 20: a one-digit hit wins 18, a miss
/// costs 2), limits out of the way unless a test sets them. Every settle() is one period.
struct StopRules : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    std::map<Text, char16_t> firstDigitOf; // issue -> drawn digit at 万
    int minute = 35;

    void SetUp() override
    {
        w.service.digitsOf = [this](const Text& feed, const Text& issue) {
            std::string digits = ScriptedDrawService::DefaultDigits(feed, issue);
            if (auto it = firstDigitOf.find(issue); it != firstDigitOf.end())
                digits[0] = static_cast<char>(it->second);
            return digits;
        };
        ASSERT_TRUE(w.start());
        f.Tbts.setText(u"1,2,4,8,16,32,64");
        f.Label19.setCaption(u"元：");
        f.unitDivisor = 1;
        f.Tjiangjin.setText(u"20");
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
        f.Text4.setText(u"1");
        f.Text5.setText(u"1");
        f.Cmdzidong.click();
        // The fixture jumps from mark to mark and counts every bet as entered (betPlaced set by
        // hand): the bet trigger stays out, or it would see each jump as a bet mark missed.
        f.Timer3.setEnabled(false);
        f.betPlaced = true;
        w.t.sim.dialogs.messages.clear();
    }

    /// One period: the draw has `drawn` at the bet position; the bet hits or misses it.
    void settle(char16_t drawn, bool hit)
    {
        const Text issue = drawdata::IssueId(Date{2024, 3, 15}, 12 * 60 + minute);
        firstDigitOf[issue] = drawn;
        w.t.setTime(12, minute, 8, 300);
        cycle::Timer1_Timer(w.t.app);
        const char16_t other = drawn == u'9' ? u'0' : static_cast<char16_t>(drawn + 1);
        f.Text1.setText(Text(1, hit ? drawn : other) + u" ");
        w.t.setTime(12, minute, 11, 300);
        cycle::Timer1_Timer(w.t.app);
        ++minute;
    }
    void missOn(TextView digits)
    {
        for (char16_t d : digits)
            settle(d, false);
    }
    std::vector<Text> topLines(std::size_t n) const
    {
        std::vector<Text> lines = Split(f.Text2.text(), u"\r\n");
        lines.resize(std::min(n, lines.size()));
        return lines;
    }
    Text stopLine(TextView message, bool withDate)
    {
        const LocalDateTime now = w.t.sim.clock.now();
        return FormatTimeOfDay(now) + Text(message) + (withDate ? FormatDateTime(now) : Text());
    }
};

struct TrailCase
{
    const char* name;
    const char16_t* misses;
    const char16_t* topLine; // the stop message on top of the records box; empty: none
    bool stillRunning;
    std::int16_t missStreak;
};

class Trails : public StopRules, public ::testing::WithParamInterface<TrailCase>
{};

TEST_P(Trails, SameNumberRules)
{
    const TrailCase& c = GetParam();
    missOn(c.misses);
    EXPECT_TRUE(w.t.sim.dialogs.messages.empty());
    EXPECT_EQ(f.Tgua.text(), c.misses);
    const Text top = topLines(1).at(0);
    if (Text(c.topLine).empty())
        EXPECT_TRUE(Contains(top, u" 挂0")) << "the draw's own line is on top: " << ToUtf8(top);
    else
        EXPECT_EQ(top, stopLine(c.topLine, true));
    EXPECT_EQ(f.automaticMode(), c.stillRunning);
    EXPECT_EQ(f.betPlaced, c.stillRunning);
    EXPECT_EQ(f.missStreak, c.missStreak);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trails,
    ::testing::Values(
        TrailCase{"trail_33", u"33", u" 2连挂号,倍投退回. ", true, 0},
        TrailCase{"trail_333", u"333", u" 3连挂连号强停,不怕危险可继续,请重新开始. ", false, 1},
        TrailCase{"trail_335", u"335", u"", true, 1},
        TrailCase{"trail_3355", u"3355", u" 2-2连挂连号强停,不怕危险可继续,请重新开始. ", false, 2},
        TrailCase{"trail_3353", u"3353", u" 2-2连挂连号强停,不怕危险可继续,请重新开始. ", false, 2},
        TrailCase{"trail_3357", u"3357", u"", true, 2},
        // The rules look at the first two, three and four misses of a streak only: three on one
        // digit later in it stop nothing.
        TrailCase{"trail_12333", u"12333", u"", true, 5}),
    testing::CaseName());

TEST_F(StopRules, TwoRepeatsSendTheStakeBackToTheFirstEntry)
{
    missOn(u"3");
    EXPECT_EQ(f.stakeMultiple, 2);
    missOn(u"3");
    EXPECT_EQ(f.stakeMultiple, 1);
    EXPECT_EQ(f.missStreak, 0);
    EXPECT_EQ(f.hitStreak, 0);
    // The line of the draw comes first, the rule's line above it.
    const std::vector<Text> lines = topLines(2);
    EXPECT_EQ(lines[0], stopLine(u" 2连挂号,倍投退回. ", true));
    EXPECT_TRUE(Contains(lines[1], u" 挂02 ")) << ToUtf8(lines[1]);
}

TEST_F(StopRules, RestartAfterThreeRepeatsContinuesTheTrail)
{
    missOn(u"333");
    ASSERT_FALSE(f.automaticMode());
    f.Cmdzidong.click();
    f.Timer3.setEnabled(false);
    f.betPlaced = true;
    missOn(u"5");
    EXPECT_EQ(f.Tgua.text(), u"3335");
    EXPECT_EQ(topLines(1)[0], stopLine(u" 2-2连挂连号强停,不怕危险可继续,请重新开始. ", true));
    EXPECT_FALSE(f.automaticMode());
    f.Cmdzidong.click();
    f.Timer3.setEnabled(false);
    f.betPlaced = true;
    missOn(u"5");
    EXPECT_EQ(f.Tgua.text(), u"33355");
    EXPECT_TRUE(f.automaticMode()) << "a fifth miss fires no same-number rule";
    settle(u'4', true);
    EXPECT_EQ(f.Tgua.text(), u"") << "a winning bet empties the trail";
}

TEST_F(StopRules, WithoutTheAlarmTheTrailGrowsButNoRuleFires)
{
    f.Check3.setValue(0);
    missOn(u"333");
    EXPECT_EQ(f.Tgua.text(), u"333");
    EXPECT_TRUE(f.automaticMode());
    EXPECT_EQ(f.missStreak, 3);
    EXPECT_FALSE(Contains(f.Text2.text(), u"连挂"));
}

TEST_F(StopRules, WithoutABetNoRuleRuns)
{
    f.betPlaced = false;
    f.Label23.setCaption(u"keep");
    f.Textshang.setText(u"0");
    missOn(u"333");
    settle(u'1', true);
    EXPECT_EQ(f.Tgua.text(), u"");
    EXPECT_EQ(f.Label23.caption(), u"keep");
    EXPECT_TRUE(f.automaticMode());
    EXPECT_EQ(f.profit.toDouble(), 0.0);
    EXPECT_EQ(f.winCount, 0);
}

TEST_F(StopRules, UpperLimitReachedExactlyStops)
{
    f.Textshang.setText(u"18");
    settle(u'4', true);
    EXPECT_EQ(f.profit.toDouble(), 18.0);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_EQ(topLines(1)[0], stopLine(u" 达到上限已停止投注 ", true));
    EXPECT_EQ(topLines(1)[0], u"12:35:11 达到上限已停止投注 2024/3/15 12:35:11");
}

TEST_F(StopRules, UpperLimitNotReachedGoesOn)
{
    f.Textshang.setText(u"18.0001");
    settle(u'4', true);
    EXPECT_TRUE(f.automaticMode());
}

TEST_F(StopRules, LowerLimitReachedExactlyStops)
{
    f.Textxia.setText(u"15");
    f.profit = *Decimal::Parse(u"-13");
    settle(u'4', false);
    EXPECT_EQ(f.profit.toDouble(), -15.0);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_EQ(topLines(1)[0], stopLine(u" 达到下限已停止投注 ", true));
}

TEST_F(StopRules, PlannedCountRunsFromTheWinsAtTheStart)
{
    cycle::Cmdstop_Click(w.t.app);
    f.winCount = 12;
    f.Cmdzidong.click();
    f.Timer3.setEnabled(false);
    EXPECT_EQ(f.winCountAtStart, 12);
    f.betPlaced = true;
    settle(u'4', true);
    EXPECT_EQ(f.winCount, 13);
    EXPECT_EQ(f.Label23.caption(), u"29");
    f.winCount = 41;
    settle(u'4', true);
    EXPECT_EQ(f.winCount, 42);
    EXPECT_EQ(f.Label23.caption(), u"0");
    EXPECT_FALSE(f.automaticMode());
    EXPECT_EQ(topLines(1)[0], stopLine(u" 达到计划次数已停止自动投注,请重新开始.", false))
        << "time and message, no date";
}

TEST_F(StopRules, AHitOverTheLimitThatCompletesThePlanWritesTwoLinesPlanOnTop)
{
    f.Textshang.setText(u"10");
    f.Txtcishu.setText(u"1");
    const int topmost = w.t.sim.windowing.topmostCalls;
    settle(u'4', true);
    const std::vector<Text> lines = topLines(3);
    EXPECT_EQ(lines[0], stopLine(u" 达到计划次数已停止自动投注,请重新开始.", false));
    EXPECT_EQ(lines[1], stopLine(u" 达到上限已停止投注 ", true));
    EXPECT_TRUE(Contains(lines[2], u" 中01 ")) << ToUtf8(lines[2]);
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 2) << "the stop procedure ran twice";
    EXPECT_FALSE(f.automaticMode());
}

TEST_F(StopRules, AMissAtTheLowerLimitOnTheThirdRepeatStopsTwice)
{
    f.Textxia.setText(u"14");
    missOn(u"33"); // costs 2 + 4, then the stake goes back to 1
    f.profit = *Decimal::Parse(u"-12");
    const int topmost = w.t.sim.windowing.topmostCalls;
    missOn(u"3");
    EXPECT_EQ(f.profit.toDouble(), -14.0);
    const std::vector<Text> lines = topLines(2);
    EXPECT_EQ(lines[0], stopLine(u" 3连挂连号强停,不怕危险可继续,请重新开始. ", true));
    EXPECT_EQ(lines[1], stopLine(u" 达到下限已停止投注 ", true));
    EXPECT_EQ(w.t.sim.windowing.topmostCalls, topmost + 2);
}

TEST_F(StopRules, ALimitBoxWithoutNumberFailsTheSettlementAtThatRule)
{
    f.Textshang.setText(u"");
    f.Tgua.setText(u"7");
    settle(u'4', true);
    ASSERT_EQ(w.t.sim.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.t.sim.dialogs.messages[0].prompt, u"网络有问题或配置未知错误，请检查!\r\n2024/3/15 12:35:11");
    EXPECT_EQ(f.Tgua.text(), u"7") << "the rules after it did not run";
    EXPECT_EQ(f.winCount, 1);
}

TEST_F(StopRules, PastTheLastStageThePlacedBetIsBookedAndTheStopLossStillRuns)
{
    f.Tbts.setText(u"1,2,4");
    f.Textxia.setText(u"22"); // 2 + 4 + 8 + 8: reached with the fourth miss
    f.Check3.setValue(0);     // the same drawn digit every time: no same-number rule
    f.stakeMultiple = 1;
    for (int miss = 1; miss <= 4; ++miss) {
        SCOPED_TRACE(miss);
        f.Text4.setText(FormatInt(f.stakeMultiple)); // what "0:15" types before the bet
        const std::size_t lines = Split(f.Text2.text(), u"\r\n").size();
        settle(u'3', false);
        EXPECT_TRUE(w.t.sim.dialogs.messages.empty()) << "no failure, no box";
        EXPECT_GT(Split(f.Text2.text(), u"\r\n").size(), lines) << "a record line for every miss";
    }
    EXPECT_EQ(f.stakeMultiple, 4) << "past the end the last multiple stays";
    EXPECT_EQ(f.profit.toText(), u"-22");
    EXPECT_TRUE(Contains(f.Text2.text(), cycle::kSequenceRunOut));
    EXPECT_FALSE(f.automaticMode()) << "the stop-loss fired at the fourth miss";
    EXPECT_TRUE(Contains(f.Text2.text(), cycle::kStopLowerLimit));
}

TEST_F(StopRules, AnEmptySequenceTellsOncePerMissStreakThatItRanOutNeverAtAHit)
{
    f.Tbts.setText(u""); // the user cleared the box to type a new plan: every stage is past the end
    f.Check3.setValue(0);
    f.stakeMultiple = 1;
    f.Text4.setText(u"1");
    for (const bool hit : {true, true, false, true, false, true}) {
        settle(u'3', hit);
        EXPECT_TRUE(w.t.sim.dialogs.messages.empty()) << "no failure, no box";
    }
    int lines = 0;
    for (const Text& line : Split(f.Text2.text(), u"\r\n"))
        lines += Contains(line, u"倍投数列已用完") ? 1 : 0;
    // Two miss streaks, each a run-out of its own; the four hits write nothing.
    EXPECT_EQ(lines, 2) << ToUtf8(f.Text2.text());
}

/// Flat stakes at each unit and digit count: the limit is the exact decimal sum of n amounts.
struct ExactLimitCase
{
    const char16_t* unit;
    std::int16_t divisor;
    int digits;
    bool hits; // the upper limit through hits, else the lower one through misses
    int count; // the settlement at which the limit is reached exactly
    const char16_t* limit;
};

class ExactLimits : public StopRules, public ::testing::WithParamInterface<ExactLimitCase>
{};

TEST_P(ExactLimits, ALimitReachedInDecimalStopsAtThatBet)
{
    const ExactLimitCase& c = GetParam();
    f.Tbts.setText(u"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    f.Label19.setCaption(Text(c.unit));
    f.unitDivisor = c.divisor;
    (c.hits ? f.Textshang : f.Textxia).setText(c.limit);
    f.Check3.setValue(0); // every draw has 9 at the position: no same-number rule
    Text others;
    for (int i = 0; i < c.digits - 1; ++i)
        others += Text(1, static_cast<char16_t>(u'0' + i)) + u" ";
    for (int n = 1; n <= c.count; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(f.automaticMode()) << "stopped before the limit";
        const Text issue = drawdata::IssueId(Date{2024, 3, 15}, 12 * 60 + minute);
        firstDigitOf[issue] = u'9';
        w.t.setTime(12, minute, 8, 300);
        cycle::Timer1_Timer(w.t.app);
        f.Text1.setText(others + (c.hits ? u"9" : u"8"));
        w.t.setTime(12, minute, 11, 300);
        cycle::Timer1_Timer(w.t.app);
        ++minute;
    }
    EXPECT_FALSE(f.automaticMode()) << ToUtf8(f.Label18.caption());
    EXPECT_TRUE(Contains(f.Text2.text(), c.hits ? cycle::kStopUpperLimit : cycle::kStopLowerLimit));
}

// Prize 20: a hit of d digits wins (20 - 2d) / u, a miss costs 2d / u. Summed as binary floats,
// 分 with 5 digits, 厘 with 3 and the 角 hits stay short of their limits by a rounding error.
INSTANTIATE_TEST_SUITE_P(Units, ExactLimits,
                         ::testing::Values(ExactLimitCase{u"元：", 1, 3, false, 5, u"30"},
                                           ExactLimitCase{u"角：", 10, 3, false, 7, u"4.2"},
                                           ExactLimitCase{u"分：", 100, 5, false, 10, u"1"},
                                           ExactLimitCase{u"分：", 100, 3, false, 10, u"0.6"},
                                           ExactLimitCase{u"厘：", 1000, 7, false, 9, u"0.126"},
                                           ExactLimitCase{u"厘：", 1000, 3, false, 7, u"0.042"},
                                           ExactLimitCase{u"角：", 10, 3, true, 3, u"4.2"},
                                           ExactLimitCase{u"分：", 100, 7, true, 10, u"0.6"},
                                           ExactLimitCase{u"厘：", 1000, 1, true, 10, u"0.18"}));

} // namespace
} // namespace tessaly::testing
