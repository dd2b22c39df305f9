#pragma once
// The window's single thread: its timers, its waits and its pending events.
//
// - A timer ticks once per interval while enabled. A timer never re-enters its own handler:
//   while its handler runs (for example while it lets pending events run), that timer's ticks
//   are not delivered.
// - sleep(ms) blocks the thread and runs no events. Ticks that fell due meanwhile arrive once
//   afterwards, not once per missed interval.
// - pumpEvents() runs the events and timer ticks that are due now, then returns.

#include "platform/timer.h"

#include <functional>

namespace tessaly::platform {

class EventLoop
{
public:
    virtual ~EventLoop() = default;
    /// Drives the timer for the rest of the loop's life; the timer's own interval and enabled
    /// state decide when it ticks. The timer outlives the loop.
    virtual void addTimer(Timer& timer) = 0;
    virtual void sleep(int ms) = 0;
    virtual void pumpEvents() = 0;
    /// Queues `event` to run on the window's thread at the next chance (a user's click in a
    /// test, a view's input); it runs at the next pumpEvents or when the loop is idle.
    virtual void post(std::function<void()> event) = 0;
};

} // namespace tessaly::platform
