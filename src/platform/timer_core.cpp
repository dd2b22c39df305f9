#include "platform/timer_core.h"

#include <limits>

namespace tessaly::platform {

namespace {
constexpr std::int64_t kOff = std::numeric_limits<std::int64_t>::min(); // not counting
} // namespace

struct TimerCore::Slot
{
    Timer* timer = nullptr;
    int phaseMs = kPhaseMs;
    std::int64_t dueMs = kOff;
    bool running = false;
    bool missed = false;  // a tick fell due while its handler ran
    bool catchUp = false; // dueMs is the late tick of a held handler: due whatever the clock says
};

TimerCore::TimerCore(std::function<std::int64_t()> nowMs, std::function<void()> arm)
    : nowMs_(std::move(nowMs)), arm_(std::move(arm))
{}

TimerCore::~TimerCore() = default;

void TimerCore::add(Timer& timer)
{
    auto slot = std::make_unique<Slot>();
    slot->timer = &timer;
    slot->phaseMs = kPhaseMs + kPhaseStepMs * static_cast<int>(slots_.size());
    Slot* raw = slot.get();
    timer.setRestartListener([core = std::weak_ptr<TimerCore*>(self_), raw] {
        if (const auto alive = core.lock())
            (*alive)->restart(*raw);
    });
    slots_.push_back(std::move(slot));
    restart(*raw);
}

void TimerCore::plan(Slot& slot)
{
    slot.catchUp = false;
    slot.dueMs = kOff;
    if (slot.timer->enabled() && slot.timer->interval() > 0)
        slot.dueMs = NextPhaseDue(nowMs_(), slot.timer->interval(), slot.phaseMs);
}

void TimerCore::restart(Slot& slot)
{
    plan(slot);
    arm_();
}

void TimerCore::runDue()
{
    if (held())
        return;
    const std::int64_t now = nowMs_();
    for (auto& slot : slots_)
        if (slot->dueMs != kOff && !slot->catchUp && slot->dueMs - now > slot->timer->interval())
            plan(*slot);
    // By index: a handler may hand over further timers.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = *slots_[i];
        if (slot.dueMs == kOff || (!slot.catchUp && nowMs_() < slot.dueMs))
            continue;
        if (slot.running) {
            slot.missed = true;
            slot.dueMs = kOff;
            continue;
        }
        plan(slot);
        arm_();
        slot.running = true;
        slot.timer->tick();
        slot.running = false;
        if (slot.missed) {
            slot.missed = false;
            if (slot.timer->enabled() && slot.timer->interval() > 0) {
                slot.dueMs = nowMs_();
                slot.catchUp = true;
            }
        }
        if (held())
            break;
    }
    arm_();
}

std::optional<std::int64_t> TimerCore::nextDueMs() const
{
    if (held())
        return std::nullopt;
    std::optional<std::int64_t> next;
    for (const auto& slot : slots_)
        if (slot->dueMs != kOff && (!next || slot->dueMs < *next))
            next = slot->dueMs;
    return next;
}

void TimerCore::replanAll()
{
    for (auto& slot : slots_)
        if (slot->dueMs != kOff && !slot->running && !slot->catchUp)
            plan(*slot);
    arm_();
}

void TimerCore::hold()
{
    ++holds_;
}

void TimerCore::release()
{
    if (holds_ > 0 && --holds_ == 0)
        arm_();
}

} // namespace tessaly::platform
