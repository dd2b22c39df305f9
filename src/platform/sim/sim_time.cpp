#include "platform/sim/sim_time.h"

#include <algorithm>
#include <limits>

namespace tessaly::platform::sim {

SimEventLoop::SimEventLoop(SimClock& clock) : clock_(clock), timers_(clock.nowMs_) {}

void SimEventLoop::addTimer(Timer& timer)
{
    timers_.add(timer);
}

void SimEventLoop::sleep(int ms)
{
    sleeps_.push_back(ms);
    if (ms > 0)
        clock_.advance(ms);
}

void SimEventLoop::post(std::function<void()> event)
{
    at(clock_.nowMs(), std::move(event));
}

void SimEventLoop::at(std::int64_t atMs, std::function<void()> event)
{
    scheduled_.push_back(Scheduled{atMs, sequence_++, std::move(event)});
}

void SimEventLoop::setTickJitter(int maxMs, std::uint32_t seed)
{
    jitterMaxMs_ = std::max(0, maxMs);
    jitterRng_.seed(seed);
    if (jitterMaxMs_ == 0) {
        timers_.setLateness(nullptr);
        return;
    }
    timers_.setLateness([this] { return std::uniform_int_distribution<int>(0, jitterMaxMs_)(jitterRng_); });
}

bool SimEventLoop::runOne(std::int64_t limitMs)
{
    // A clock set back (a resync) is told to the timers, as the system tells a desktop's loop.
    if (clock_.nowMs() < seenMs_)
        timers_.replanAll();
    seenMs_ = clock_.nowMs();
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    const std::int64_t timerDue = timers_.nextDueMs().value_or(kNever);
    std::int64_t eventDue = kNever;
    std::size_t eventIndex = 0;
    for (std::size_t i = 0; i < scheduled_.size(); ++i) {
        const Scheduled& s = scheduled_[i];
        if (s.dueMs < eventDue || (s.dueMs == eventDue && s.sequence < scheduled_[eventIndex].sequence)) {
            eventDue = s.dueMs;
            eventIndex = i;
        }
    }
    // At the same moment, queued events (a user's click) come before timer ticks.
    const bool takeEvent = eventDue <= timerDue;
    const std::int64_t due = takeEvent ? eventDue : timerDue;
    if (due == kNever || due > limitMs)
        return false;
    if (due > clock_.nowMs())
        clock_.nowMs_ = due;
    if (takeEvent) {
        auto event = std::move(scheduled_[eventIndex].event);
        scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(eventIndex));
        if (event)
            event();
    } else {
        timers_.runDue();
    }
    return true;
}

void SimEventLoop::pumpEvents()
{
    // One pass, as a toolkit's event processing makes: what was due when the pump began. A tick
    // that takes longer than its interval (a slow fetch) is due again at its end, and would
    // otherwise run the virtual clock on inside one pump. A bound keeps a handler that posts
    // itself from spinning forever.
    const std::int64_t limitMs = clock_.nowMs();
    for (int guard = 0; guard < 10000 && runOne(limitMs); ++guard) {
    }
}

void SimEventLoop::runUntil(std::int64_t untilMs)
{
    while (runOne(untilMs)) {
    }
    if (clock_.nowMs() < untilMs)
        clock_.nowMs_ = untilMs;
}

bool SimEventLoop::runUntilCondition(const std::function<bool()>& done, std::int64_t limitMs)
{
    while (!done()) {
        if (!runOne(limitMs)) {
            if (clock_.nowMs() < limitMs)
                clock_.nowMs_ = limitMs;
            return done();
        }
    }
    return true;
}

} // namespace tessaly::platform::sim
