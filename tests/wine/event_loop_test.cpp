// The Win32 loop's timers on the real clock: aligned after the second, never re-entered, missed
// ticks once, sleeps and holds run nothing.
#include "platform/timer.h"
#include "platform/timer_core.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

class TestTimer final : public Timer
{
public:
    TestTimer(int intervalMs, std::function<void()> handler)
        : interval_(intervalMs), handler_(std::move(handler))
    {}
    int interval() const override { return interval_; }
    bool enabled() const override { return enabled_; }
    void tick() override
    {
        ++ticks;
        if (handler_)
            handler_();
    }
    void setRestartListener(std::function<void()> listener) override { listener_ = std::move(listener); }
    void setEnabled(bool on)
    {
        enabled_ = on;
        if (listener_)
            listener_();
    }
    int ticks = 0;

private:
    int interval_;
    bool enabled_ = true;
    std::function<void()> handler_;
    std::function<void()> listener_;
};

/// Pumps the loop for `ms` milliseconds of real time.
void PumpFor(Win32EventLoop& loop, int ms)
{
    const long long end = EpochMs() + ms;
    while (EpochMs() < end) {
        loop.pumpEvents();
        Sleep(1);
    }
}

TEST(Win32EventLoopTest, TicksFallJustAfterEachHalfSecondAndNeverTwiceInOne)
{
    // The timer outlives the loop: declared first, it goes last.
    Win32EventLoop* running = nullptr;
    std::vector<long long> at;
    TestTimer timer(500, [&] {
        at.push_back(EpochMs());
        if (at.size() == 4)
            running->quit();
    });
    Win32EventLoop loop;
    running = &loop;
    loop.addTimer(timer);
    loop.run();
    ASSERT_EQ(at.size(), 4u);
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Never early: a tick before its mark would land in the previous half second.
        EXPECT_GE(at[i] % 500, TimerCore::kPhaseMs) << "tick " << i << " at " << at[i];
        if (i > 0) {
            EXPECT_EQ(at[i] / 500, at[i - 1] / 500 + 1) << "one tick per half second, none skipped";
        }
    }
}

TEST(Win32EventLoopTest, AHandlerThatPumpsNeverSeesItsOwnTimerAndGetsOneLateTick)
{
    Win32EventLoop* running = nullptr;
    int nested = 0;
    TestTimer* self = nullptr;
    TestTimer timer(50, [&] {
        if (self->ticks != 1)
            return;
        const int before = self->ticks;
        PumpFor(*running, 300); // six intervals pass while the handler runs
        nested = self->ticks - before;
    });
    self = &timer;
    Win32EventLoop loop;
    running = &loop;
    loop.addTimer(timer);
    PumpFor(loop, 120);
    // The first handler holds the thread for longer than this. The missed tick comes right after
    // it returns: in the same pass, when the waiting thread's message is already there, or at the
    // next one at the latest.
    ASSERT_GE(timer.ticks, 1);
    EXPECT_EQ(nested, 0) << "the handler that pumped saw its own timer";
    loop.pumpEvents();
    EXPECT_EQ(timer.ticks, 2) << "the missed ticks arrive once, at once";
    loop.pumpEvents();
    EXPECT_EQ(timer.ticks, 2);
}

TEST(Win32EventLoopTest, SleepRunsNothingAndMissedTicksComeOnce)
{
    TestTimer timer(50, nullptr);
    Win32EventLoop loop;
    bool posted = false;
    loop.addTimer(timer);
    loop.post([&] { posted = true; });
    loop.sleep(300);
    EXPECT_EQ(timer.ticks, 0);
    EXPECT_FALSE(posted);
    loop.pumpEvents();
    EXPECT_TRUE(posted);
    EXPECT_EQ(timer.ticks, 1);
    loop.pumpEvents();
    EXPECT_EQ(timer.ticks, 1);
}

TEST(Win32EventLoopTest, AHeldLoopKeepsItsMarksAndDeliversThemOnceOnRelease)
{
    TestTimer timer(50, nullptr);
    Win32EventLoop loop;
    loop.addTimer(timer);
    loop.hold();
    PumpFor(loop, 300);
    EXPECT_EQ(timer.ticks, 0);
    loop.release();
    loop.pumpEvents();
    EXPECT_EQ(timer.ticks, 1);
    PumpFor(loop, 20);
    EXPECT_LE(timer.ticks, 2);
}

TEST(Win32EventLoopTest, EventsPostedFromAnotherThreadWakeTheLoop)
{
    Win32EventLoop loop;
    std::thread other([&] {
        Sleep(50);
        loop.post([&] { loop.quit(7); });
    });
    EXPECT_EQ(loop.run(), 7);
    other.join();
}

TEST(Win32EventLoopTest, ADisabledTimerStopsAndARestartedOneCountsAfresh)
{
    TestTimer timer(50, nullptr);
    Win32EventLoop loop;
    loop.addTimer(timer);
    timer.setEnabled(false);
    PumpFor(loop, 200);
    EXPECT_EQ(timer.ticks, 0);
    timer.setEnabled(true);
    PumpFor(loop, 130);
    EXPECT_GE(timer.ticks, 1);
    EXPECT_LE(timer.ticks, 3);
}

} // namespace
} // namespace tessaly::platform::win32
