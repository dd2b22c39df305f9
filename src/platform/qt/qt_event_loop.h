#pragma once
// The window's thread on Qt: the model's timers on precise toolkit timers, phase-aligned a
// little after the wall-clock second; waits that block without running events; the toolkit's
// own event processing.

#include "platform/eventloop.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

namespace tessaly::platform::qt {

class QtEventLoop final : public EventLoop
{
public:
    /// Ticks fall a few milliseconds after the wall-clock second (and after every multiple of
    /// the interval from there). The first timer handed over (the cycle loop) comes kPhaseMs
    /// after the second, each further one kPhaseStepMs later, so timers that fall due in the
    /// same second never tie: the cycle loop's marks and the bet trigger run before the status
    /// line, whose 50 ms pause (300 ms while a draw is due) would otherwise delay them. A tick
    /// that Qt delivers early is put back to its due time, so a small phase never lands in the
    /// previous second.
    static constexpr int kPhaseMs = 3;
    static constexpr int kPhaseStepMs = 4;

    QtEventLoop();
    ~QtEventLoop() override;

    void addTimer(Timer& timer) override;
    /// Blocks the thread; no event runs meanwhile.
    void sleep(int ms) override;
    void pumpEvents() override;
    void post(std::function<void()> event) override;

    /// The next due time, in epoch milliseconds, of a timer with `intervalMs` at `nowMs`:
    /// the first instant strictly after now that lies kPhaseMs after a multiple of the interval.
    static std::int64_t NextDue(std::int64_t nowMs, int intervalMs, int phaseMs = kPhaseMs);

    /// The milliseconds spent in sleep so far (for the start-up figure).
    std::int64_t sleptMs() const { return sleptMs_; }

private:
    struct Slot;
    void schedule(Slot& slot);
    void fire(Slot& slot);

    QObject context_;
    std::shared_ptr<QtEventLoop*> self_ = std::make_shared<QtEventLoop*>(this);
    std::vector<std::unique_ptr<Slot>> slots_;
    std::int64_t sleptMs_ = 0;
};

} // namespace tessaly::platform::qt
