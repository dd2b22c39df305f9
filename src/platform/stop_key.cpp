#include "platform/stop_key.h"

#include <chrono>

namespace tessaly::platform {

bool StopKey::sleepUnlessStopped(EventLoop&, int ms)
{
    // The wait is the key's, not the loop's: no other event runs while it sleeps.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (drain())
            requested_ = true;
        if (requested_)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        waitForPress(static_cast<int>(left));
    }
}

bool StopKey::takeRequest()
{
    if (drain())
        requested_ = true;
    const bool was = requested_;
    requested_ = false;
    return was;
}

void StopKey::pressed()
{
    requested_ = true;
    if (handler_)
        handler_();
}

} // namespace tessaly::platform
