#pragma once
// The window's single thread: its timers, its waits and its pending events.
//
// - A timer ticks once per interval while enabled. A timer never re-enters its own handler:
//   while its handler runs (for example while it lets pending events run), that timer's ticks
//   are not delivered.
// - sleep(ms) blocks the thread and runs no events. Ticks that fell due meanwhile arrive once
//   afterwards, not once per missed interval.
// - pumpEvents() runs the events and timer ticks that are due now, then returns.
// - A modal box runs the loop inside it: events and ticks go on while it is open. The dialogs
//   bracket every box with openModal() and closeModal() (boxes may nest), so a handler that
//   must not act behind a box asks modalOpen() and lets its tick pass.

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

    /// A modal box of the program opens (before it shows) and closes (after it closed). The
    /// count is the same on every platform, so it lives here; the dialogs of each platform call it.
    void openModal() { ++modalDepth_; }
    void closeModal()
    {
        if (modalDepth_ > 0)
            --modalDepth_;
    }
    /// True while a message box or an input box of the program is open.
    [[nodiscard]] bool modalOpen() const { return modalDepth_ > 0; }

private:
    int modalDepth_ = 0;
};

/// Brackets one modal box: open for the scope's life.
class ModalScope
{
public:
    explicit ModalScope(EventLoop& loop) : loop_(loop) { loop_.openModal(); }
    ~ModalScope() { loop_.closeModal(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    EventLoop& loop_;
};

} // namespace tessaly::platform
