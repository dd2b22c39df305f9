#pragma once
// What the event loop drives: a tick once per interval while enabled.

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

} // namespace tessaly::platform
