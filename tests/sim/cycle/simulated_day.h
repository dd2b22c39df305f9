#pragma once
// A simulated day in automatic mode: the program as it runs (WireForm, the load, the timers)
// on virtual time against a scripted draw service with latency, late documents, tick jitter
// and a few held threads, and a user who starts automatic mode again after every stop.
// Shared by the sim test and the benchmark.

#include "cycle_world.h"
#include "drawdata/issue_clock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaly::testing {

struct DayOptions
{
    int periodMinutes = 1;
    int jitterMs = 20;
    bool heldThreads = true;
    bool faults = true;
    /// Where in the second Timer1 ticks: 50 ms after it, as the real loop aligns its ticks, or
    /// 990 ms, the hardest phase, at which the jitter pushes some ticks past the second.
    int tickPhaseMs = 50;
};

/// The stake sequence of the day: long enough that no losing streak runs past its end.
inline Text DayStakeSequence()
{
    Text s;
    for (int i = 1; i <= 40; ++i) {
        if (i > 1)
            s += u',';
        s += FormatInt(i);
    }
    return s;
}

class SimulatedDay
{
public:
    static constexpr std::int64_t kDayMs = 86'400'000;

    explicit SimulatedDay(DayOptions options)
        : options_(options),
          world_(std::make_unique<CycleWorld>(LocalDateTime{Date{2024, 3, 15}, 0, 0, 3, 0}))
    {
        CycleWorld& w = *world_;
        const int minutes = options.periodMinutes;
        if (options.faults) {
            // Now and then a document comes late: the fetch at the fetch mark fails and the
            // status line's refetch brings it before the settlement.
            w.service.fails = [minutes](const Text& issue, std::int64_t nowMs) {
                const auto n = ToInt16(issue.substr(9, 4));
                const auto drawn = ScriptedDrawService::DrawMs(issue, minutes);
                return n && drawn && *n % 29 == 3 && nowMs < *drawn + 9'200;
            };
            // Now and then the fetch at the mark is slow and holds the thread across settleMark.
            w.service.latency = [minutes](const Text& issue, std::int64_t nowMs) {
                const auto n = ToInt16(issue.substr(9, 4));
                const auto drawn = ScriptedDrawService::DrawMs(issue, minutes);
                if (!n || !drawn)
                    return 5;
                const std::int64_t since = nowMs - *drawn;
                if (*n % 53 == 7 && since >= 5'000 && since < 9'000)
                    return 4'500;
                return 5 + static_cast<int>(*n % 40);
            };
        }
    }

    /// Runs the day; false when the load closed the window.
    bool run()
    {
        CycleWorld& w = *world_;
        platform::sim::SimEventLoop& loop = w.t.sim.loop;
        if (!w.start())
            return false;
        window::Form1& f = w.t.form;
        if (options_.periodMinutes == 5)
            f.Combo2.setListIndex(2);
        w.calibrate();
        f.Tbts.setText(DayStakeSequence());
        f.Text4.setText(u"1");
        f.Text5.setText(u"1");
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
        f.Txtcishu.setText(u"30");
        f.txtcls.setText(u"30");
        watcher_ = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
        startMs_ = w.t.sim.clock.nowMs();
        const std::int64_t now = w.t.sim.clock.nowMs();
        loop.sleep(static_cast<int>((options_.tickPhaseMs - now % 1000 + 1000) % 1000));
        f.Timer1.setInterval(1000);
        loop.setTickJitter(options_.jitterMs, 7);
        f.Cmdzidong.click();

        const std::int64_t dayStart = ToEpochMs(LocalDateTime{Date{2024, 3, 15}, 0, 0, 0, 0});
        const std::int64_t periodMs = options_.periodMinutes * 60'000LL;
        // The user looks in once a period and starts automatic mode again after a stop. Each
        // visit books the next one, so the loop holds only a few pending events at a time.
        userVisit_ = [this, &f, &loop, periodMs] {
            if (!f.automaticMode())
                f.Cmdzidong.click();
            loop.after(periodMs, userVisit_);
        };
        loop.at(dayStart + 40'000, userVisit_);
        if (options_.heldThreads) {
            // A few held threads, every 37 periods: a message box or a slow call across the
            // fetch mark, one across the settlement mark some periods later, and two that end
            // just after the mark's second began, so that the held tick and the next one both
            // fall into the mark's second.
            const int fetchS = options_.periodMinutes == 5 ? 5 : 8;
            holds_ = [this, &loop, periodMs, fetchS](std::int64_t start) {
                const auto hold = [&loop](std::int64_t at, std::int64_t until) {
                    loop.at(at, [&loop, at, until] { loop.sleep(static_cast<int>(until - at)); });
                };
                hold(start + (fetchS - 1) * 1000 + 600, start + fetchS * 1000 + 1900);
                hold(start + 17 * periodMs + 10'500, start + 17 * periodMs + 12'400);
                hold(start + 23 * periodMs + 10'800, start + 23 * periodMs + 11'050);
                hold(start + 29 * periodMs + (fetchS - 1) * 1000 + 800,
                     start + 29 * periodMs + fetchS * 1000 + 50);
                loop.at(start + 37 * periodMs, [this, start, periodMs] { holds_(start + 37 * periodMs); });
            };
            holds_(dayStart);
        }
        loop.runUntil(dayStart + kDayMs + 30'000);
        return true;
    }

    CycleWorld& world() { return *world_; }
    const std::vector<RecordWatcher::Line>& lines() const { return watcher_->lines; }
    std::int64_t startMs() const { return startMs_; }
    std::int64_t simulatedMs() const { return world_->t.sim.clock.nowMs() - startMs_; }

private:
    DayOptions options_;
    std::unique_ptr<CycleWorld> world_;
    std::unique_ptr<RecordWatcher> watcher_;
    std::int64_t startMs_ = 0;
    std::function<void()> userVisit_;
    std::function<void(std::int64_t)> holds_;
};

} // namespace tessaly::testing
