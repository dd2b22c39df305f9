// The load of the window on the deterministic platform, with the real handlers wired.
#include "cycle_world.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

// The day is fixed, so the time alone decides which issue numbers the tests expect. 12:34 is
// minute 12 * 60 + 34 = 754 of the day, which appears below as issue 20240315-0754.
LocalDateTime At(int hour, int minute, int second)
{
    return {Date{2024, 3, 15}, hour, minute, second, 0};
}

/// The waits of at least a second the load made (the step-14 wait; the final pause is 300 ms).
std::vector<int> LongWaits(const platform::sim::SimEventLoop& loop)
{
    std::vector<int> waits;
    for (int ms : loop.sleeps()) {
        // Shorter sleeps are dropped because the 300 ms pause would otherwise land in the list,
        // and the cases from second 8 on could not expect an empty one.
        if (ms >= 1000)
            waits.push_back(ms);
    }
    return waits;
}

struct WaitCase
{
    const char* name;
    int second;
    // Expected long sleeps in milliseconds, in the order they were made; an empty list means that
    // no sleep reached a second.
    std::vector<int> waits;
};

class StartupWait : public ::testing::TestWithParam<WaitCase>
{};

// The wait is one sleep up to second 8 of the minute, (8 - second) * 1000 ms: a start at second 3
// sleeps 5000 ms, one at second 7 sleeps 1000 ms, and from second 8 on there is nothing to wait
// for.
TEST_P(StartupWait, WaitsUntilTheFetchMarkOfTheMinute)
{
    CycleWorld w(At(12, 34, GetParam().second));
    ASSERT_TRUE(w.start());
    EXPECT_EQ(LongWaits(w.t.sim.loop), GetParam().waits);
    // The fetch of step 15 comes after the wait: the last request before the final pause.
    ASSERT_FALSE(w.t.sim.http.requests().empty());
    const std::int64_t lastRequest = w.t.sim.http.requests().back().atMs;
    // The bound is the later of the start and second 8: a start at second 3 may not fetch before
    // 12:34:08, one at second 40 not before 12:34:40.
    EXPECT_GE(lastRequest, w.msAt(12, 34, std::max(GetParam().second, 8)));
    EXPECT_TRUE(w.t.form.Label2.caption().starts_with(u"20240315-0754 12:34:00 "))
        << ToUtf8(w.t.form.Label2.caption());
}

INSTANTIATE_TEST_SUITE_P(Seconds, StartupWait,
                         ::testing::Values(WaitCase{"at_second_3", 3, {5000}},
                                           WaitCase{"at_second_0", 0, {8000}},
                                           WaitCase{"at_second_7", 7, {1000}}, WaitCase{"at_second_8", 8, {}},
                                           WaitCase{"at_second_40", 40, {}}),
                         testing::CaseName());

// Second 20 is past the fetch mark, so this load has no long wait. The test does not advance the
// loop after start(), so the values it reads are the ones the load left behind.
TEST(Startup, LeavesTheWindowReadyForTheTimers)
{
    CycleWorld w(At(12, 34, 20));
    ASSERT_TRUE(w.start());
    const window::Form1& f = w.t.form;
    EXPECT_EQ(w.t.sim.windowing.ownerHidden, 1);
    EXPECT_EQ(w.t.sim.windowing.backdropsAttached, 1);
    EXPECT_GE(w.t.sim.windowing.topmostCalls, 1);
    EXPECT_EQ(f.Shape1.shape(), window::ShapeKind::Circle);
    EXPECT_EQ(f.window.widthTwips(), 9580);
    EXPECT_EQ(f.window.heightTwips(), 4970);
    EXPECT_EQ(f.screenWidthPx, 1920);
    EXPECT_EQ(f.screenHeightPx, 1080);
    EXPECT_EQ(f.unitDivisor, 1000);
    EXPECT_EQ(f.Label14.foreColor(), window::kBlue);
    ASSERT_EQ(f.Combo1.list().size(), 5u);
    EXPECT_EQ(f.Combo1.listIndex(), 0);
    EXPECT_EQ(f.Combo1.text(), u"万位定胆");
    ASSERT_EQ(f.Combo2.list().size(), 12u);
    EXPECT_EQ(f.Combo2.list()[11], u"币安比特币分分彩");
    EXPECT_EQ(f.Combo2.listIndex(), 0);
    EXPECT_EQ(f.periodMinutes, 1) << "the game switch applied lottery 0";
    EXPECT_EQ(f.Check2.caption(), u"自选");
    EXPECT_TRUE(f.Check3.ticked());
    // The prediction is for the issue after the latest draw: 0754 is drawn, so the header names
    // 0755.
    EXPECT_EQ(f.Label3.caption(), u"20240315-0755预测号码：");
    EXPECT_EQ(f.Timer1.interval(), 1000);
    EXPECT_EQ(f.Timer2.interval(), 500);
    EXPECT_EQ(f.Timer3.interval(), 500);
    EXPECT_TRUE(f.Timer1.enabled());
    EXPECT_TRUE(f.Timer2.enabled());
    // The bet trigger already has its interval but is off, so the load alone starts no betting.
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_EQ(f.winCountAtStart, 0);
    for (bool active : f.slotActive)
        EXPECT_TRUE(active);
    EXPECT_EQ(f.fetchCount, 0);
    EXPECT_EQ(f.Label25.caption(), u"0");
    EXPECT_EQ(f.selfSelectSet, u"0123456789");
    EXPECT_EQ(w.t.sim.loop.sleeps().back(), 300);
    // The log holds the draw of step 16; the prediction of step 19 has Text6's five digits.
    EXPECT_EQ(f.Text2.text(), f.Label2.caption() + u"\r\n");
    // Each predicted digit is followed by a blank, so five digits take 5 * 2 = 10 characters.
    EXPECT_EQ(f.Text1.text().size(), 10u) << ToUtf8(f.Text1.text());
}

TEST(Startup, EmptyLogShowsBothStreaksZero)
{
    CycleWorld w(At(12, 34, 20));
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.t.form.Label14.caption(), u"最大连中:0\r\n 最大连挂:0");
}

// With no number in Text6 the prediction is not cut to a count: six digits with their blanks give
// 12 characters, against 10 after the ordinary load above.
TEST(Startup, NonNumericDigitCountKeepsTheSixDigitsAndGoesOn)
{
    CycleWorld w(At(12, 34, 20));
    w.t.form.Text6.setText(u"x");
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.t.form.Text1.text().size(), 12u) << ToUtf8(w.t.form.Text1.text());
    EXPECT_EQ(w.t.form.selfSelectSet, u"0123456789") << "the steps after the failing one ran";
}

// Minute 0 belongs to no issue of the new day, so the header has no issue to name and the latest
// draw is number 1440 of the day before.
TEST(Startup, FirstPeriodAfterMidnightShowsTheHeaderAlone)
{
    CycleWorld w(At(0, 0, 20));
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.t.form.Label3.caption(), u"预测号码：");
    // Yesterday's last issue is the latest draw.
    EXPECT_TRUE(w.t.form.Label2.caption().starts_with(u"20240314-1440 "))
        << ToUtf8(w.t.form.Label2.caption());

    // One minute later the numbering has begun: issue 0001 is the latest, and the header names
    // 0002 again. A second world is used so that this load also starts from fresh state.
    CycleWorld later(At(0, 1, 20));
    ASSERT_TRUE(later.start());
    EXPECT_EQ(later.t.form.Label3.caption(), u"20240315-0002预测号码：");
}

// The false result of start() comes after a full load, so the test checks both sides: the fetched
// draw is in the window, yet no timer is left on.
TEST(Startup, SecondCopyLoadsLikeTheFirstThenCloses)
{
    CycleWorld w(At(12, 34, 20));
    w.t.sim.instance.otherCopyRunning = true;
    EXPECT_FALSE(w.start());
    // It fetched and loaded like the first copy ...
    EXPECT_FALSE(w.t.sim.http.requests().empty());
    EXPECT_TRUE(w.t.form.Label2.caption().starts_with(u"20240315-0754 "));
    // ... and nothing of it runs on.
    EXPECT_FALSE(w.t.form.Timer1.enabled());
    EXPECT_FALSE(w.t.form.Timer2.enabled());
    EXPECT_FALSE(w.t.form.Timer3.enabled());
    // The tick count is compared across two simulated minutes. With intervals of 500 and 1000 ms,
    // a timer still running would have raised it.
    const std::uint64_t ticks = w.t.sim.loop.ticksDelivered();
    w.t.sim.loop.runFor(120'000);
    EXPECT_EQ(w.t.sim.loop.ticksDelivered(), ticks);
    EXPECT_TRUE(w.t.sim.input.events().empty());

    // The counterpart without another copy: start() succeeds and the instance is held.
    CycleWorld alone(At(12, 34, 20));
    EXPECT_TRUE(alone.start());
    EXPECT_TRUE(alone.t.sim.instance.held);
}

} // namespace
} // namespace tessaly::testing
