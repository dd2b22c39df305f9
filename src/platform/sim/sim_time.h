#pragma once
// Virtual time: a clock and an event loop that run the program's timers, waits and events
// deterministically and as fast as the machine allows. A simulated day of a one-minute
// lottery (86,400 cycle ticks and 172,800 status ticks) runs in a fraction of a second.

#include "base/datetime.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/timer_core.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tessaly::platform::sim {

/// The virtual clock. Time only moves when the loop advances it.
class SimClock final : public Clock
{
public:
    explicit SimClock(LocalDateTime start = {}) : nowMs_(ToEpochMs(start)) {}
    LocalDateTime now() override { return FromEpochMs(nowMs_); }
    std::int64_t nowMs() const { return nowMs_; }
    void set(const LocalDateTime& time) { nowMs_ = ToEpochMs(time); }
    void advance(std::int64_t ms) { nowMs_ += ms; }

private:
    friend class SimEventLoop;
    std::int64_t nowMs_;
};

/// The virtual event loop, on the real loops' tick policy (platform/timer_core.h) with the phase
/// counted from each restart: a tick that fell due while the thread was held is delivered once,
/// afterwards, and the next one comes at the next multiple of the interval. A timer's handler is
/// never re-entered.
class SimEventLoop final : public EventLoop
{
public:
    explicit SimEventLoop(SimClock& clock);

    void addTimer(Timer& timer) override;
    /// Advances virtual time; runs nothing.
    void sleep(int ms) override;
    /// Runs what is due now (posted events, scheduled events, timer ticks).
    void pumpEvents() override;
    void post(std::function<void()> event) override;

    /// Schedules `event` at the absolute virtual time `atMs` (epoch milliseconds).
    void at(std::int64_t atMs, std::function<void()> event);
    void after(std::int64_t delayMs, std::function<void()> event)
    {
        at(clock_.nowMs() + delayMs, std::move(event));
    }

    /// Runs the loop until virtual time reaches `untilMs`, delivering everything due before it.
    void runUntil(std::int64_t untilMs);
    void runFor(std::int64_t ms) { runUntil(clock_.nowMs() + ms); }
    /// Runs until `done` holds or virtual time reaches the limit; true when `done` held.
    bool runUntilCondition(const std::function<bool()>& done, std::int64_t limitMs);

    /// Delays every timer delivery by a uniform 0 .. maxMs, deterministically from the seed.
    void setTickJitter(int maxMs, std::uint32_t seed = 1);

    std::int64_t nowMs() const { return clock_.nowMs(); }
    /// Every sleep the program made, in order (for tests of waits).
    const std::vector<int>& sleeps() const { return sleeps_; }
    std::uint64_t ticksDelivered() const { return timers_.ticksRun(); }

private:
    struct Scheduled
    {
        std::int64_t dueMs = 0;
        std::uint64_t sequence = 0;
        std::function<void()> event;
    };

    /// Runs the earliest item due at or before `limitMs` (the ticks due at one moment together);
    /// false when there is none.
    bool runOne(std::int64_t limitMs);

    SimClock& clock_;
    TimerCore timers_;
    std::int64_t seenMs_ = 0; // the clock as the last step saw it
    std::vector<Scheduled> scheduled_;
    std::uint64_t sequence_ = 0;
    int jitterMaxMs_ = 0;
    std::mt19937 jitterRng_{1};
    std::vector<int> sleeps_;
};

} // namespace tessaly::platform::sim
