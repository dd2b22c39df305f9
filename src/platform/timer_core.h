#pragma once
// The tick policy of the real event loops, toolkit-free: each desktop's loop arms one OS timer
// for the moment nextDueMs() names and calls runDue() when it fires; everything else is here.
//
// - Ticks fall a little after the wall-clock second (and after every multiple of the interval
//   from there). The first timer handed over comes kPhaseMs after the second, each further one
//   kPhaseStepMs later, so timers due in the same second never tie: the cycle loop's marks and
//   the bet trigger run before the status line, whose pause would otherwise delay them.
// - A timer's next tick is planned before its handler runs. A handler that holds the thread
//   past it (a sleep) gets that one tick late, once, and the phase goes on from there. A tick
//   serves the interval of the wall clock it runs in: the next one falls in a later interval,
//   never twice in one second.
// - A timer switched inside its handler counts anew: a tick of the old count missed meanwhile
//   is not delivered.
// - A handler that lets events run never sees its own timer again until it has returned; a tick
//   that fell due meanwhile is delivered once, right after it returns.
// - A call before the due time (timer slack) runs nothing. A due time more than an interval ahead
//   means the wall clock was set back: it is planned again from now.
// - While the loop is held (a box of ours is open) no tick runs; a tick that fell due meanwhile
//   runs once after the release.
// - On virtual time no second is special: there the ticks fall one interval after each restart
//   and every interval from there, and a test may deliver each one a little late (jitter).
// - The timers' restart listeners hold the core only weakly: a timer switched after the core is
//   gone (either may be destroyed first) calls into nothing.

#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::platform {

class TimerCore
{
public:
    static constexpr int kPhaseMs = 3;
    static constexpr int kPhaseStepMs = 4;

    /// `nowMs` reads the clock (epoch milliseconds). `arm` is told whenever the next due moment
    /// may have changed, also from inside a handler, so that a loop the handler runs sees it:
    /// the loop then sets its OS timer for nextDueMs() (or stops it when there is none).
    TimerCore(std::function<std::int64_t()> nowMs, std::function<void()> arm);
    /// On virtual time: the clock is the number `virtualNowMs`, the phases count from each
    /// restart, and the loop asks nextDueMs() itself before each step.
    explicit TimerCore(const std::int64_t& virtualNowMs);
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
    /// Each tick planned after a delivery comes `lateMs()` milliseconds after its phase (less than
    /// an interval); the phase itself stays. Unset, none is late.
    void setLateness(std::function<int()> lateMs) { lateMs_ = std::move(lateMs); }

    void hold();
    void release();
    [[nodiscard]] bool held() const { return holds_ > 0; }

    /// The ticks run so far, of every timer.
    [[nodiscard]] std::uint64_t ticksRun() const { return ticksRun_; }

private:
    /// Where a timer's ticks fall.
    enum class Phase
    {
        AfterTheSecond, ///< kPhaseMs after the wall-clock second, kPhaseStepMs more per timer
        FromRestart,    ///< one interval after the restart, and every interval from there
    };
    static constexpr std::int64_t kOff =
        std::numeric_limits<std::int64_t>::max(); ///< not counting: never due
    struct Slot
    {
        Timer* timer = nullptr;
        int phaseMs = kPhaseMs;
        int intervalMs = 0; ///< as of the last restart, which every change of the timer sends; 0: off
        std::int64_t dueMs = kOff;
        int lateMs = 0; ///< dueMs lies this much after the phase
        bool running = false;
        bool missed = false;  ///< a tick fell due while its handler ran
        bool catchUp = false; ///< dueMs is the late tick of a held handler: due whatever the clock says
    };
    enum class Plan
    {
        Restart, ///< the timer was switched: counted anew from now
        Tick,    ///< the next tick, before the handler runs
        Again,   ///< the clock was set: the same phase from now
    };
    void plan(Slot& slot, Plan why, std::int64_t now);
    void restart(Slot& slot);
    void arm();
    [[nodiscard]] std::int64_t now() const { return virtualNowMs_ ? *virtualNowMs_ : nowMs_(); }

    const std::int64_t* virtualNowMs_ = nullptr;
    std::function<std::int64_t()> nowMs_;
    std::function<void()> arm_;
    Phase phase_ = Phase::AfterTheSecond;
    std::function<int()> lateMs_;
    std::vector<Slot> slots_;
    std::shared_ptr<TimerCore*> self_ = std::make_shared<TimerCore*>(this);
    int holds_ = 0;
    std::uint64_t ticksRun_ = 0;
    std::int64_t latestMs_ = std::numeric_limits<std::int64_t>::min(); ///< the latest clock a plan read
    mutable std::int64_t next_ = kOff; ///< the earliest due moment, while nextKnown_
    mutable bool nextKnown_ = false;
};

} // namespace tessaly::platform
