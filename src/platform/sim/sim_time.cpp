#include "platform/sim/sim_time.h"

#include <algorithm>
#include <limits>

namespace tessaly::platform::sim {

void SimEventLoop::addTimer(Timer& timer)
{
    timers_.push_back(TimerSlot{&timer});
    const std::size_t index = timers_.size() - 1;
    timer.setRestartListener([loop = std::weak_ptr<SimEventLoop*>(self_), index] {
        if (const auto alive = loop.lock())
            (*alive)->restart((*alive)->timers_[index]);
    });
    restart(timers_[index]);
}

void SimEventLoop::restart(TimerSlot& slot)
{
    slot.enabled = slot.timer->enabled();
    slot.intervalMs = slot.timer->interval();
    slot.nominalDueMs = clock_.nowMs() + std::max(1, slot.intervalMs);
    slot.jitterMs = 0;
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
}

void SimEventLoop::deliver(TimerSlot& slot)
{
    const std::int64_t interval = std::max(1, slot.intervalMs);
    // Keep the phase: the next tick is the first multiple of the interval after now.
    const std::int64_t now = clock_.nowMs();
    std::int64_t next = slot.nominalDueMs + interval;
    if (next <= now)
        next += ((now - next) / interval + 1) * interval;
    slot.nominalDueMs = next;
    slot.jitterMs = jitterMaxMs_ > 0 ? std::uniform_int_distribution<int>(0, jitterMaxMs_)(jitterRng_) : 0;
    ++ticksDelivered_;
    Timer* timer = slot.timer;
    slot.running = true;
    timer->tick();
    // timers_ may have grown during the handler; find the slot again by its timer.
    for (TimerSlot& s : timers_) {
        if (s.timer == timer)
            s.running = false;
    }
}

bool SimEventLoop::runOne(std::int64_t limitMs)
{
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    std::int64_t timerDue = kNever;
    std::size_t timerIndex = 0;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        const TimerSlot& slot = timers_[i];
        if (slot.running || !slot.enabled || slot.intervalMs <= 0)
            continue;
        if (dueOf(slot) < timerDue) {
            timerDue = dueOf(slot);
            timerIndex = i;
        }
    }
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
        deliver(timers_[timerIndex]);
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
