// The marks of the cycle loop, with the real handlers wired and a scripted draw service.
#include "cycle/cycle_loop.h"
#include "cycle_world.h"
#include "drawdata/history.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <map>

namespace tessaly::testing {
namespace {

using cycle::Timer1_Timer;

/// A window started at 12:34:20 (lottery 0, manual mode), calibrated, the handlers called by
/// hand at the moments a test names.
struct CycleLoop : ::testing::Test
{
    // Declared before f, because members are initialized in declaration order and f binds to the
    // form inside w.
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;

    void SetUp() override
    {
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16"); // no settings file in the sim: the sequence by hand
        // The tests count messages from zero, so whatever the start and calibration left behind
        // must go first.
        w.t.sim.dialogs.messages.clear();
    }
    // Moves the clock straight to the given moment of hour 12 and calls the handler once. The
    // seconds skipped between two calls get no tick, which is how the tests below imitate a held
    // thread.
    void tickAt(int minute, int second, int ms = 300)
    {
        w.t.setTime(12, minute, second, ms);
        Timer1_Timer(w.t.app);
    }
    // Counts settlements by their hit or miss, so one that fails later, at the money step, is
    // counted too.
    int settled() const { return f.hitTotal + f.missTotal; }
    /// Fetches the draw of 12:35 at its mark and makes the bet hit or miss it.
    void fetchAndBet(bool hit)
    {
        // Also serves as the earlier tick that later catch-up is measured from. A failed ASSERT in
        // here leaves only this helper; the calling test goes on.
        tickAt(35, 8);
        ASSERT_FALSE(f.fetchFailed);
        const char16_t drawn = f.latestDigits[0].at(0);
        // A digit certain to differ from the drawn one: 4 gives 5, and 9 wraps to 0 because the
        // next character after it is no digit.
        const char16_t other = drawn == u'9' ? u'0' : static_cast<char16_t>(drawn + 1);
        f.Text1.setText(Text(1, hit ? drawn : other) + u" ");
    }
};

// With one-minute periods the issue number is the minute of the day: 12:35 is 12 * 60 + 35 = 755.
// The fetch belongs to 0:08 and the settlement to 0:11; the ticks one second to either side must
// change neither count.
TEST_F(CycleLoop, OneMinuteMarksFetchSettleAndNothingBetween)
{
    const std::int16_t fetches = f.fetchCount;
    tickAt(35, 7);
    EXPECT_EQ(f.fetchCount, fetches);
    tickAt(35, 8);
    EXPECT_EQ(f.fetchCount, fetches + 1);
    EXPECT_TRUE(f.Label2.caption().starts_with(u"20240315-0755 12:35:00 "));
    EXPECT_TRUE(f.Ttj.text().starts_with(u"0755 ")) << ToUtf8(f.Ttj.text());
    EXPECT_EQ(f.Label25.caption(), FormatInt(fetches + 1));
    const int before = settled();
    tickAt(35, 10);
    EXPECT_EQ(settled(), before);
    tickAt(35, 11);
    EXPECT_EQ(settled(), before + 1);
    tickAt(35, 12);
    EXPECT_EQ(settled(), before + 1);
    EXPECT_EQ(f.fetchCount, fetches + 1);
}

TEST_F(CycleLoop, TwoTicksInOneSecondRunTheActionOnce)
{
    tickAt(35, 8, 10);
    tickAt(35, 8, 990);
    EXPECT_EQ(w.service.requestsFor(u"20240315-0755") > 0, true);
    const std::int16_t fetches = f.fetchCount;
    tickAt(35, 11, 5);
    tickAt(35, 11, 700);
    tickAt(35, 11, 999);
    EXPECT_EQ(settled(), 1);
    EXPECT_EQ(f.fetchCount, fetches);
    // The next period settles again.
    tickAt(36, 8);
    tickAt(36, 11);
    EXPECT_EQ(settled(), 2);
}

TEST_F(CycleLoop, FetchAndSettlementMissedByAHeldThreadRunAtTheNextFreeTick)
{
    // This tick just before the mark is what makes the next one a catch-up. Without an earlier
    // tick nothing is made up, as FirstTickAfterStartUpCatchesNothingUp shows.
    tickAt(35, 7, 990);
    const std::int16_t fetches = f.fetchCount;
    tickAt(35, 9, 10); // no tick started in 0:08
    EXPECT_EQ(f.fetchCount, fetches + 1);
    EXPECT_TRUE(f.Label2.caption().starts_with(u"20240315-0755 "));
    tickAt(35, 10, 990);
    tickAt(35, 13, 400); // held across 0:11
    EXPECT_EQ(settled(), 1);
    tickAt(35, 14);
    EXPECT_EQ(settled(), 1);
}

// The order matters because each step feeds the next: the settlement needs the draw of 0755 that
// the fetch brings, and the preparation copies into Text4 the multiple that the settlement has
// just set.
TEST_F(CycleLoop, AHoldAcrossFetchSettlementAndPreparationRunsThemInOrderBeforeTheBet)
{
    tickAt(35, 6, 500);
    const std::int16_t fetches = f.fetchCount;
    tickAt(35, 16, 200); // held from 0:06 to 0:16: fetch, settlement and "0:15" caught up
    EXPECT_EQ(f.fetchCount, fetches + 1);
    EXPECT_EQ(settled(), 1);
    ASSERT_FALSE(f.Text2.text().empty());
    EXPECT_TRUE(f.Text2.text().starts_with(u"0755 12:35:00 ")) << "settled against the new draw";
    EXPECT_EQ(f.Label3.caption(), u"20240315-0756预测号码：");
    EXPECT_EQ(f.Text4.text(), FormatInt(f.stakeMultiple)) << "the bet carries the new stage's multiple";
}

// The bet mark at 0:35 is the limit. In the test above the hold ends at 0:16, still ahead of the
// bet, and the preparation is made up; here it ends at 0:36 and Label3 keeps its old caption.
TEST_F(CycleLoop, APreparationMissedPastTheBetMarkIsNotCaughtUp)
{
    tickAt(35, 14, 500);
    const Text label3 = f.Label3.caption();
    tickAt(35, 36, 200); // held from 0:14 past the bet at 0:35
    EXPECT_EQ(f.Label3.caption(), label3);
}

TEST_F(CycleLoop, AFailingCaughtUpSettlementEndsTheTick)
{
    tickAt(35, 8);
    tickAt(35, 10, 990);
    const Text label3 = f.Label3.caption();
    f.Text5.setText(u""); // the settlement fails at the money step
    tickAt(35, 15, 200);  // held across 0:11; the tick falls into 0:15
    // The hit or miss is counted before the money step, so the failed settlement still shows up
    // here.
    EXPECT_EQ(settled(), 1);
    EXPECT_EQ(w.t.sim.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.Label3.caption(), label3) << "the tick's own mark did not run after the failure";
}

TEST_F(CycleLoop, AHoldAcrossThePeriodStartCatchesUpTheNewPeriodsFetch)
{
    tickAt(35, 59, 500);
    // Read after the tick at 0:59, so that the difference below is the work of the 12:36:09 tick
    // alone. That tick finds the previous one in another period and still makes up the mark at
    // 0:08 of its own.
    const std::int16_t fetches = f.fetchCount;
    tickAt(36, 9, 200);
    EXPECT_EQ(f.fetchCount, fetches + 1);
    EXPECT_TRUE(f.Label2.caption().starts_with(u"20240315-0756 "));
}

TEST_F(CycleLoop, FirstTickAfterStartUpCatchesNothingUp)
{
    const std::int16_t fetches = f.fetchCount;
    // The mark at 0:08 has passed here as well, but no earlier tick shows that a hold began before
    // it. The tick at 0:10 then checks that the fetch is not made up later either.
    tickAt(35, 9);
    tickAt(35, 10);
    EXPECT_EQ(f.fetchCount, fetches);
    EXPECT_EQ(settled(), 0);
}

// A five-minute period fetches at 0:05 instead of 0:08 and still settles at 0:11. The issue number
// counts periods of the day: 12:40 is minute 760, and 760 / 5 = 152.
TEST_F(CycleLoop, FiveMinuteMarks)
{
    f.Combo2.setListIndex(2);
    ASSERT_EQ(f.periodMinutes, 5);
    const std::int16_t fetches = f.fetchCount;
    w.t.setTime(12, 40, 5, 300);
    Timer1_Timer(w.t.app);
    EXPECT_EQ(f.fetchCount, fetches + 1);
    EXPECT_TRUE(f.Label2.caption().starts_with(u"20240315-0152 12:40:00 ")) << ToUtf8(f.Label2.caption());
    w.t.setTime(12, 40, 11, 300);
    Timer1_Timer(w.t.app);
    EXPECT_EQ(settled(), 1);
    // 12:41 is the second minute of the period that began at 12:40, so these seconds stand for
    // 1:05 to 1:15. Marks are matched by minute and second of the period, not by the second alone.
    for (int s : {5, 8, 11, 15}) {
        w.t.setTime(12, 41, s, 300);
        Timer1_Timer(w.t.app);
    }
    EXPECT_EQ(f.fetchCount, fetches + 1) << "at 1:05 and 1:08 nothing happens";
    EXPECT_EQ(settled(), 1) << "at 1:11 nothing happens";
}

// One row of the renewal rule: new digits come after a hit (streak 0) and whenever the miss streak
// is a multiple of the cycle in Tyczq. With a cycle of 7, 14 misses renew and 13 do not. A cycle
// that is zero, empty or no number renews at the streaks tried here.
struct RenewCase
{
    const char* name;
    const char16_t* tyczq;
    std::int16_t missStreak;
    bool renewed;
};

class RenewDigits : public CycleLoop, public ::testing::WithParamInterface<RenewCase>
{};

TEST_P(RenewDigits, AtTheFifteenthSecond)
{
    f.Tyczq.setText(GetParam().tyczq);
    f.missStreak = GetParam().missStreak;
    f.stakeMultiple = 4;
    // Not a digit text, so renewed digits cannot happen to equal it and pass for kept ones.
    f.Text1.setText(u"old");
    const int focus = f.Text1.focusRequests();
    tickAt(35, 15);
    EXPECT_EQ(f.Label3.caption(), u"20240315-0756预测号码：");
    EXPECT_EQ(f.Text4.text(), u"4");
    EXPECT_EQ(f.Text1.text() != u"old", GetParam().renewed) << ToUtf8(f.Text1.text());
    if (GetParam().renewed) {
        EXPECT_EQ(f.Text1.text().size(), 10u);
    }
    EXPECT_EQ(f.Text1.selStart(), 0);
    // Selection and focus do not depend on the renewal: a kept "old" is selected over its three
    // characters as well.
    EXPECT_EQ(f.Text1.selLength(), static_cast<int>(f.Text1.text().size()));
    EXPECT_EQ(f.Text1.focusRequests(), focus + 1);
}

// The case names keep to letters, digits and underscores and differ from one another, as
// GoogleTest requires of parameterized test names.
INSTANTIATE_TEST_SUITE_P(Cases, RenewDigits,
                         ::testing::Values(RenewCase{"after_a_hit", u"7", 0, true},
                                           RenewCase{"three_misses_of_seven", u"7", 3, false},
                                           RenewCase{"seven_misses_of_seven", u"7", 7, true},
                                           RenewCase{"fourteen_misses_of_seven", u"7", 14, true},
                                           RenewCase{"thirteen_misses_of_seven", u"7", 13, false},
                                           RenewCase{"cycle_zero", u"00", 3, true},
                                           RenewCase{"cycle_empty", u"", 5, true},
                                           RenewCase{"cycle_no_number", u"x", 1, true}),
                         testing::CaseName());

TEST_F(CycleLoop, DigitCountWithoutNumberKeepsTheDigits)
{
    f.Text6.setText(u"");
    // A streak of 0 would renew the digits, as in the after_a_hit case, so it is the empty count
    // in Text6 that keeps them.
    f.missStreak = 0;
    f.Text1.setText(u"1 3 ");
    tickAt(35, 15);
    EXPECT_EQ(f.Text1.text(), u"1 3 ");
}

TEST_F(CycleLoop, ExternalPlanModeLeavesText1AtTheFifteenthSecond)
{
    f.Check1.setValue(1);
    // Again a streak that renews in the normal mode. Here the label and the multiple are still
    // prepared, but neither the text nor the focus of Text1 is touched.
    f.missStreak = 0;
    f.stakeMultiple = 2;
    f.Text1.setText(u"1 3 5");
    const int focus = f.Text1.focusRequests();
    tickAt(35, 15);
    EXPECT_EQ(f.Label3.caption(), u"20240315-0756预测号码：");
    EXPECT_EQ(f.Text4.text(), u"2");
    EXPECT_EQ(f.Text1.text(), u"1 3 5");
    EXPECT_EQ(f.Text1.focusRequests(), focus);
}

TEST_F(CycleLoop, ManualModeClicksNothingForAWholeMinute)
{
    w.t.sim.input.clear();
    for (int s = 0; s < 60; ++s)
        tickAt(35, s);
    // The streamed front() is evaluated only when the expectation fails, that is, when there is
    // input to show. The settlement checked next proves that the loop was working during the
    // silent minute.
    EXPECT_TRUE(w.t.sim.input.events().empty()) << w.t.sim.input.script().front();
    EXPECT_EQ(settled(), 1);
}

TEST_F(CycleLoop, AutomaticModeClicksTheFreePointAtItsThreeMarks)
{
    f.Cmdzidong.click();
    ASSERT_TRUE(f.automaticMode());
    w.t.sim.input.clear();
    std::map<int, int> clicksAt;
    for (int s = 0; s < 60; ++s) {
        // The event list keeps growing, so the entries from this index on are the ones this tick
        // added. Comparing the whole map afterwards also rules out clicks in other seconds and a
        // second click at a mark.
        const std::size_t before = w.t.sim.input.events().size();
        tickAt(35, s);
        for (std::size_t i = before; i < w.t.sim.input.events().size(); ++i) {
            const auto& e = w.t.sim.input.events()[i];
            if (e.kind == platform::sim::InputEvent::Kind::Click)
                ++clicksAt[s];
        }
    }
    EXPECT_EQ(clicksAt, (std::map<int, int>{{3, 1}, {25, 1}, {47, 1}}));
    for (const auto& e : w.t.sim.input.events()) {
        if (e.kind == platform::sim::InputEvent::Kind::Click) {
            EXPECT_EQ(std::make_pair(e.x, e.y), std::make_pair(500, 300)) << "the free point Tww(10)";
        }
    }
}

TEST_F(CycleLoop, ResultLightAtTheSixthSecond)
{
    fetchAndBet(true);
    f.Shape1.setFillStyle(window::FillStyle::Transparent);
    // 0:06 comes before the new period's fetch at 0:08, so the light still shows the result of
    // 0755. The settlement of 0755, skipped at 12:35:11, is not made up in this period.
    tickAt(36, 6);
    EXPECT_EQ(f.Shape1.fillStyle(), window::FillStyle::Solid);
    EXPECT_EQ(f.Shape1.fillColor(), window::kGreen);
    EXPECT_EQ(settled(), 0) << "the light books nothing";
    f.Combo1.setListIndex(-1);
    // Red is neither the green of a hit nor the black of a miss, so any repaint by the light would
    // show.
    f.Shape1.setFillColor(window::kRed);
    tickAt(37, 6);
    EXPECT_EQ(f.Shape1.fillColor(), window::kRed) << "no position, no light";
}

TEST_F(CycleLoop, SettlementWithoutBetBooksTheHitButNoMoney)
{
    ASSERT_FALSE(f.betPlaced);
    fetchAndBet(true);
    f.Tgua.setText(u"3");
    f.Label23.setCaption(u"7");
    tickAt(35, 11);
    EXPECT_EQ(f.hitTotal, 1);
    EXPECT_EQ(f.hitStreak, 1);
    EXPECT_EQ(f.profit.toDouble(), 0.0);
    EXPECT_EQ(f.winCount, 0);
    EXPECT_EQ(f.Tgua.text(), u"3") << "no stop rule ran";
    EXPECT_EQ(f.Label23.caption(), u"7");
    EXPECT_EQ(f.Shape1.fillColor(), window::kGreen);
    EXPECT_TRUE(f.Text2.text().starts_with(u"0755 12:35:00 ")) << ToUtf8(f.Text2.text());
    // New records go on top, so looking at the first 40 characters keeps an older line further
    // down from satisfying the check.
    EXPECT_TRUE(Contains(Left(f.Text2.text(), 40), u" 中01 ")) << ToUtf8(f.Text2.text());
}

TEST_F(CycleLoop, SettlementWithBetBooksTheMoney)
{
    // Set by hand in place of an entered bet; this flag is what lets the settlement book money.
    // The miss then moves the sequence 1,2,4 from its first entry to its second, hence the
    // multiple of 2 below.
    f.betPlaced = true;
    f.Tbts.setText(u"1,2,4");
    fetchAndBet(false);
    tickAt(35, 11);
    EXPECT_EQ(f.missTotal, 1);
    EXPECT_EQ(f.stakeMultiple, 2);
    EXPECT_LT(f.profit.toDouble(), 0.0);
    EXPECT_EQ(f.Tgua.text().size(), 1u);
    EXPECT_TRUE(Contains(Left(f.Text2.text(), 40), u" 挂01 ")) << ToUtf8(f.Text2.text());
}

// Shows how far a settlement gets before the money step fails: the miss is counted and the light
// turned black, but the record line, written later, is absent.
TEST_F(CycleLoop, EmptyBoxFailsTheSettlementWithItsMessageAndNoRecordLine)
{
    fetchAndBet(false);
    f.Text5.setText(u"");
    const Text records = f.Text2.text();
    tickAt(35, 11);
    EXPECT_EQ(f.missTotal, 1);
    EXPECT_EQ(f.Shape1.fillColor(), window::kBlack);
    EXPECT_EQ(f.Text2.text(), records);
    ASSERT_EQ(w.t.sim.dialogs.messages.size(), 1u);
    // The prompt ends with the clock time of the tick, with the month unpadded, so changing the
    // tick above changes this text too.
    EXPECT_EQ(w.t.sim.dialogs.messages[0].prompt, u"网络有问题或配置未知错误，请检查!\r\n2024/3/15 12:35:11");
    EXPECT_EQ(w.t.sim.dialogs.messages[0].icon, platform::MessageIcon::Information);
    // The next settlement runs normally.
    f.Text5.setText(u"1");
    tickAt(36, 8);
    tickAt(36, 11);
    EXPECT_EQ(settled(), 2);
    EXPECT_NE(f.Text2.text(), records);
    EXPECT_EQ(w.t.sim.dialogs.messages.size(), 1u);
}

// Without a position hit and miss cannot be told apart, so this failure comes before the counting,
// unlike the empty Text5 above, which leaves a miss counted.
TEST_F(CycleLoop, NoBetPositionFailsTheSettlementBeforeBooking)
{
    tickAt(35, 8);
    f.Combo1.setListIndex(-1);
    tickAt(35, 11);
    EXPECT_EQ(settled(), 0);
    EXPECT_EQ(w.t.sim.dialogs.messages.size(), 1u);
}

TEST_F(CycleLoop, FullRecordsBoxIsEmptiedAtTheThirdSecondAndRefilledAtSettlement)
{
    Text lines;
    // The break goes before each entry but the first, so 30 entries make exactly 30 lines with no
    // trailing break. Reaching the limit is enough to empty the box; the 29 lines of the next test
    // stay.
    for (int i = 0; i < 30; ++i)
        lines += (i ? u"\r\n" : u"") + FormatInt(i);
    f.Text2.setText(lines);
    f.txtcls.setText(u"30");
    tickAt(35, 3);
    EXPECT_EQ(f.Text2.text(), u"");
    tickAt(35, 8);
    tickAt(35, 11);
    EXPECT_TRUE(f.Text2.text().starts_with(u"0755 "));
    EXPECT_EQ(drawdata::Hangshu(f.Text2.text()), 2) << "one line and its CR LF";
}

TEST_F(CycleLoop, RecordsBoxBelowTheLimitStays)
{
    Text lines;
    for (int i = 0; i < 29; ++i)
        lines += (i ? u"\r\n" : u"") + FormatInt(i);
    f.Text2.setText(lines);
    tickAt(35, 3);
    EXPECT_EQ(f.Text2.text(), lines);
}

TEST_F(CycleLoop, ExternalPlanCopyAtItsMarkThenTheFrontClick)
{
    f.Check1.setValue(1);
    f.Twj.setText(u"900,100");
    f.Twj1.setText(u"950,150");
    tickAt(35, 8);
    const Text drawn = f.latestDigits[0];
    // The plan contains what was just drawn, and its comma arrives in Text1 as a space.
    w.t.sim.clipboard.content = drawn + u",1";
    f.Text1.setText(u""); // no front click at 0:26
    w.t.sim.input.clear();
    tickAt(35, 26);
    tickAt(35, 31);
    EXPECT_EQ(f.Text1.text(), drawn + u" 1");
    // Each point gets one move and two clicks, the copy point before the front point. The list is
    // compared whole, so input at 0:26 would fail the test as well.
    const std::vector<std::string> expected = {"move 900,100", "click 900,100", "click 900,100",
                                               "move 950,150", "click 950,150", "click 950,150"};
    EXPECT_EQ(w.t.sim.input.script(), expected);
}

// The result is minutes * 60 + seconds, so "1:11" gives 60 + 11 = 71. A missing minute or a
// single-digit second yields no value instead of a guessed mark.
TEST(CycleMarks, MarkSecondsReadsMinutesAndSeconds)
{
    EXPECT_EQ(cycle::MarkSeconds(u"0:35"), 35);
    EXPECT_EQ(cycle::MarkSeconds(u"1:11"), 71);
    EXPECT_EQ(cycle::MarkSeconds(u""), std::nullopt);
    EXPECT_EQ(cycle::MarkSeconds(u"0:5"), std::nullopt);
    EXPECT_EQ(cycle::MarkSeconds(u":05"), std::nullopt);
}

} // namespace
} // namespace tessaly::testing
