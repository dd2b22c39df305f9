#pragma once
// The tick policy of the real event loops, toolkit-free: each desktop's loop arms one OS timer
// for the moment nextDueMs() names and calls runDue() when it fires; everything else is here.
//
// - Ticks fall a little after the wall-clock second (and after every multiple of the interval
//   from there). The first timer handed over comes kPhaseMs after the second, each further one
//   kPhaseStepMs later, so timers due in the same second never tie: the cycle loop's marks and
//   the bet trigger run before the status line, whose pause would otherwise delay them.
// - A timer's next tick is planned before its handler runs. A handler that holds the thread
//   past it (a sleep) gets that one tick late, once, and the phase goes on from there.
// - A handler that lets events run never sees its own timer again until it has returned; a tick
//   that fell due meanwhile is delivered once, right after it returns.
// - A call before the due time (timer slack) runs nothing. A due time more than an interval ahead
//   means the wall clock was set back: it is planned again from now.
// - While the loop is held (a box of ours is open) no tick runs; a tick that fell due meanwhile
//   runs once after the release.
// - The timers' restart listeners hold the core only weakly: a timer switched after the core is
//   gone (either may be destroyed first) calls into nothing.

#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::platform {

class TimerCore
{
public:
    static constexpr int kPhaseMs = 3;
    static constexpr int kPhaseStepMs = 4;

    /// `nowMs` reads the wall clock (epoch milliseconds). `arm` is told whenever the next due
    /// moment may have changed, also from inside a handler, so that a loop the handler runs sees
    /// it: the desktop then sets its OS timer for nextDueMs() (or stops it when there is none).
    TimerCore(std::function<std::int64_t()> nowMs, std::function<void()> arm);
    ~TimerCore();
    TimerCore(const TimerCore&) = delete;
    TimerCore& operator=(const TimerCore&) = delete;

    /// Drives `timer` from now on; its interval and enabled state decide when it ticks.
    void add(Timer& timer);
    /// Runs the ticks that are due now, in the order the timers were handed over.
    void runDue();
    /// When runDue next has a tick to run: none while the loop is held or no timer counts. A
    /// moment in the past means at once.
    [[nodiscard]] std::optional<std::int64_t> nextDueMs() const;
    /// Plans every counting timer again from now (the system says its clock was set).
    void replanAll();

    void hold();
    void release();
    [[nodiscard]] bool held() const { return holds_ > 0; }

private:
    struct Slot;
    void plan(Slot& slot);
    void restart(Slot& slot);

    std::function<std::int64_t()> nowMs_;
    std::function<void()> arm_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::shared_ptr<TimerCore*> self_ = std::make_shared<TimerCore*>(this);
    int holds_ = 0;
};

} // namespace tessaly::platform
