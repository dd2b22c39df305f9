#pragma once
// What the event loop drives: a tick once per interval while enabled.

#include <cstdint>
#include <functional>

namespace tessaly::platform {

class Timer
{
public:
    virtual ~Timer() = default;
    [[nodiscard]] virtual int interval() const = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
    /// Runs the timer's handler; the loop calls it once per elapsed interval.
    virtual void tick() = 0;
    /// The loop's listener: told after the interval or the enabled state was set (also to the
    /// same value), so the loop starts counting the interval anew. One listener; an empty
    /// function removes it.
    virtual void setRestartListener(std::function<void()> listener) = 0;

protected:
    Timer() = default;
    Timer(const Timer&) = default;
    Timer& operator=(const Timer&) = default;
};

/// The real loops' schedule: the first instant strictly after `nowMs` that lies `phaseMs` after
/// a multiple of the interval (epoch milliseconds), so ticks fall a little after the wall-clock
/// second and jitter never skips or doubles one.
[[nodiscard]] inline std::int64_t NextPhaseDue(std::int64_t nowMs, int intervalMs, int phaseMs)
{
    const std::int64_t interval = intervalMs;
    const std::int64_t base = nowMs - phaseMs;
    std::int64_t k = base / interval;
    if (base < 0 && base % interval != 0)
        --k;
    return (k + 1) * interval + phaseMs;
}

} // namespace tessaly::platform
