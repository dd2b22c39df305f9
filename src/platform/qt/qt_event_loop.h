#pragma once
// The window's thread on Qt: the model's timers on one precise toolkit timer, armed for the next
// due moment of the loop's tick policy (platform/timer_core.h: phase-aligned a little after the
// wall-clock second, no re-entry, one late tick, the clock set back); waits that block without
// running events; the toolkit's own event processing.

#include "platform/eventloop.h"
#include "platform/timer_core.h"

#include <QObject>
#include <cstdint>

class QTimer;

namespace tessaly::platform::qt {

class QtEventLoop final : public EventLoop
{
public:
    QtEventLoop();
    ~QtEventLoop() override;

    void addTimer(Timer& timer) override;
    /// Blocks the thread; no event runs meanwhile.
    void sleep(int ms) override;
    void pumpEvents() override;
    void post(std::function<void()> event) override;

    /// The milliseconds spent in sleep so far (for the start-up figure).
    std::int64_t sleptMs() const { return sleptMs_; }

private:
    void arm();

    QObject context_;
    QTimer* wake_ = nullptr; // owned by context_
    TimerCore core_;
    std::int64_t sleptMs_ = 0;
};

} // namespace tessaly::platform::qt
