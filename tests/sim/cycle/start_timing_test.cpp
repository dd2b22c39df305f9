// Automatic mode bets in the first periods after a start at any second of the minute: the start-up
// waits for the new draw when it starts early in the minute, and the settlement, the preparation
// and the bet trigger then find a window in its working state.
#include "cycle_world.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

struct StartCase
{
    const char* name;
    int second;
    int millisecond;
    int publishDelayMs;
};

class StartTiming : public ::testing::TestWithParam<StartCase>
{};

TEST_P(StartTiming, AutomaticModeBetsEveryPeriodAfterTheStart)
{
    const StartCase c = GetParam();
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, c.second, c.millisecond}};
    w.service.publishDelayMs = c.publishDelayMs;
    ASSERT_TRUE(w.start());
    w.calibrate();
    window::Form1& f = w.t.form;
    f.Tbts.setText(u"1,2,4");
    // The user presses 自动 a few seconds after the window shows.
    w.t.sim.loop.runFor(3000);
    f.Cmdzidong.click();
    const std::int64_t pressedMs = w.t.sim.clock.nowMs();
    w.t.sim.loop.runFor(3 * 60'000);
    std::size_t bets = 0;
    for (std::int64_t at : w.betClicks())
        bets += at > pressedMs ? 1 : 0;
    EXPECT_GE(bets, 2u) << ToUtf8(f.Text2.text());
}

INSTANTIATE_TEST_SUITE_P(Seconds, StartTiming,
                         ::testing::Values(StartCase{"at0s700_publish1500", 0, 700, 1500},
                                           StartCase{"at0s700_publish7000", 0, 700, 7000},
                                           StartCase{"at0s700_publish9000", 0, 700, 9000},
                                           StartCase{"at3s_publish1500", 3, 0, 1500},
                                           StartCase{"at9s_publish1500", 9, 0, 1500},
                                           StartCase{"at12s_publish1500", 12, 0, 1500},
                                           StartCase{"at40s_publish1500", 40, 0, 1500},
                                           StartCase{"at55s_publish1500", 55, 0, 1500}),
                         CaseName());

} // namespace
} // namespace tessaly::testing
