#include "platform/timer_core.h"

#include <algorithm>

namespace tessaly::platform {

TimerCore::TimerCore(std::function<std::int64_t()> nowMs, std::function<void()> arm)
    : nowMs_(std::move(nowMs)), arm_(std::move(arm))
{}

TimerCore::TimerCore(const std::int64_t& virtualNowMs)
    : virtualNowMs_(&virtualNowMs), phase_(Phase::FromRestart)
{}

TimerCore::~TimerCore() = default;

void TimerCore::add(Timer& timer)
{
    // By index: the slots only grow, and may move while they do.
    const std::size_t index = slots_.size();
    Slot& slot = slots_.emplace_back();
    slot.timer = &timer;
    slot.phaseMs = kPhaseMs + kPhaseStepMs * static_cast<int>(index);
    timer.setRestartListener([core = std::weak_ptr<TimerCore*>(self_), index] {
        if (const auto alive = core.lock())
            (*alive)->restart((*alive)->slots_[index]);
    });
    restart(slots_[index]);
}

inline void TimerCore::plan(Slot& slot, Plan why, std::int64_t now)
{
    if (why == Plan::Restart) {
        slot.intervalMs = slot.timer->enabled() ? std::max(0, slot.timer->interval()) : 0;
        // Counted anew: a tick the old count missed while its handler ran is not delivered.
        slot.missed = false;
    }
    const std::int64_t interval = slot.intervalMs;
    nextKnown_ = false;
    latestMs_ = std::max(latestMs_, now);
    const bool onPhase = slot.dueMs != kOff && !slot.catchUp;
    const std::int64_t lastDue = onPhase ? slot.dueMs - slot.lateMs : 0; // the phase's last mark
    slot.catchUp = false;
    slot.dueMs = kOff;
    slot.lateMs = 0;
    if (interval == 0)
        return;
    if (why == Plan::Restart && phase_ == Phase::FromRestart) {
        slot.phaseMs = static_cast<int>((now % interval + interval) % interval);
        slot.dueMs = now + interval;
        return;
    }
    if (why == Plan::Tick && lateMs_)
        slot.lateMs = lateMs_();
    // The tick on time, the common case: the next one is an interval on.
    if (why == Plan::Tick && onPhase && lastDue <= now && now - lastDue < interval)
        slot.dueMs = lastDue + interval + slot.lateMs;
    else
        slot.dueMs = NextPhaseDue(now, slot.intervalMs, slot.phaseMs) + slot.lateMs;
    // On the desktops a tick serves the interval of the wall clock it runs in (for a timer of a
    // second, its second): the next one comes in a later interval, so a tick that runs late, just
    // after the second, is not followed by another in that same second.
    if (why == Plan::Tick && phase_ == Phase::AfterTheSecond && slot.phaseMs < interval) {
        std::int64_t window = now / interval;
        if (now < 0 && now % interval != 0)
            --window;
        slot.dueMs = std::max(slot.dueMs, (window + 1) * interval + slot.phaseMs + slot.lateMs);
    }
}

void TimerCore::restart(Slot& slot)
{
    plan(slot, Plan::Restart, now());
    arm();
}

void TimerCore::arm()
{
    if (arm_)
        arm_();
}

void TimerCore::runDue()
{
    if (held())
        return;
    std::int64_t now = this->now();
    // Every due time was planned at or before latestMs_, at most an interval ahead: one more than
    // an interval ahead of now means the clock was set back.
    if (now < latestMs_) {
        for (Slot& slot : slots_)
            if (slot.dueMs != kOff && !slot.catchUp && slot.dueMs - slot.lateMs - now > slot.intervalMs)
                plan(slot, Plan::Again, now);
        latestMs_ = now;
    }
    // By index: a handler may hand over further timers.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot* slot = &slots_[i];
        if (now < slot->dueMs && !slot->catchUp) // not due, or not counting
            continue;
        if (slot->running) {
            slot->missed = true;
            slot->dueMs = kOff;
            slot->lateMs = 0;
            nextKnown_ = false;
            continue;
        }
        plan(*slot, Plan::Tick, now);
        arm();
        slot->running = true;
        ++ticksRun_;
        slot->timer->tick();
        slot = &slots_[i]; // the handler may have handed over further timers
        slot->running = false;
        now = this->now(); // and may have held the thread
        if (slot->missed) {
            slot->missed = false;
            if (slot->intervalMs > 0) {
                slot->dueMs = now;
                slot->catchUp = true;
                nextKnown_ = false;
            }
        }
        if (held())
            break;
    }
    arm();
}

std::optional<std::int64_t> TimerCore::nextDueMs() const
{
    if (held())
        return std::nullopt;
    // Asked before every step of virtual time, changed only when a timer is planned.
    if (!nextKnown_) {
        next_ = kOff;
        for (const Slot& slot : slots_)
            next_ = std::min(next_, slot.dueMs);
        nextKnown_ = true;
    }
    if (next_ == kOff)
        return std::nullopt;
    return next_;
}

void TimerCore::replanAll()
{
    for (Slot& slot : slots_)
        if (slot.dueMs != kOff && !slot.running && !slot.catchUp)
            plan(slot, Plan::Again, now());
    arm();
}

void TimerCore::hold()
{
    ++holds_;
}

void TimerCore::release()
{
    if (holds_ > 0 && --holds_ == 0)
        arm();
}

} // namespace tessaly::platform
