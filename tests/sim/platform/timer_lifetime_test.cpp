// A timer and the loop that drives it may be destroyed in either order: a timer switched
// after its loop is gone calls into nothing.
#include "platform/sim/sim_time.h"
#include "window/controls.h"

#include <gtest/gtest.h>
#include <memory>

namespace tessaly::platform::sim {
namespace {

TEST(TimerLifetime, ATimerThatOutlivesItsLoopCanStillBeSwitched)
{
    window::Timer timer{u"Timer1"};
    timer.setInterval(1000);
    timer.setEnabled(true);
    {
        SimClock clock{LocalDateTime{Date{2024, 3, 15}, 12, 0, 0, 0}};
        auto loop = std::make_unique<SimEventLoop>(clock);
        loop->addTimer(timer);
        loop->runFor(1500);
        loop.reset();
    }
    // The loop is gone: its restart listener must be too (heap-use-after-free otherwise).
    timer.setEnabled(false);
    timer.setInterval(500);
    SUCCEED();
}

} // namespace
} // namespace tessaly::platform::sim
