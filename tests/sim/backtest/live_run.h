#pragma once
// The whole program on the deterministic platform over the same draws a backtest replays: the
// window is set up as a user sets it, the history box holds the draws before the replay, the
// generator of the pick is put into the seed's state, automatic mode is started between the
// settlement and the "0:15" mark of the first period, and a user who looks in once a period
// starts it again after a stop when the wait is over. What the records box got from then on is
// the ledger a backtest must reproduce.

#include "backtest/rules.h"
#include "cycle/cycle_loop.h"
#include "draws.h"
#include "sim/cycle/cycle_world.h"
#include "sim/cycle/page_bets.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tessaly::testing {

struct LiveCase
{
    int lottery = 0; ///< catalogue row: 0 one-minute, 2 five-minute
    std::uint64_t seed = 1;
    backtest::AfterStop afterStop;
    int days = 2;
    /// Periods replayed, when fewer than the days' (0: the whole days).
    std::size_t periods = 0;
    /// Draws the statistics count (0: every history line, at most 1501).
    std::int16_t statWindow = 30;
    /// The user's settings, made after the start and before the replay begins.
    std::function<void(window::Form1&)> configure;
    /// Kills and modes that need the panel laid out (after the history is in place).
    std::function<void(window::Form1&)> configurePanel;
    /// Replayed periods (0: the first) whose draw the service never publishes: the store
    /// given to the engine has a gap there.
    std::set<std::size_t> missing;
    /// Replayed periods whose document fails at its own settlement and at the next draw's, and is
    /// published 0.6 s after that: the program passes such a draw over, so the store given to the
    /// engine lacks it too.
    std::set<std::size_t> late;
    /// When a late document comes, after the next draw's settlement tick (negative: before it).
    std::int64_t lateAfterNextSettleMs = 600;
};

struct LiveRun
{
    std::vector<backtest::Draw> draws;
    std::size_t historyDraws = 0;
    backtest::Rules rules;
    Text rulesError;
    std::vector<Text> lines;
    /// The draws the service published up to the run's last, the late ones included.
    std::vector<backtest::Draw> published;
    std::size_t publishedHistoryDraws = 0;
    /// The bets the betting page got during the run, from the sim input.
    std::vector<PageBet> pageBets;
};

inline constexpr std::size_t kLiveHistoryDraws = 40;
inline constexpr int kLiveTickPhaseMs = 50;

/// The program run once per seed of `seeds`, one after the other in one window, `c.periods` periods
/// each (the first with `c.seed` when `seeds` is empty): before each, automatic mode is stopped,
/// the streaks, the stake and the profit are put back, the generator gets the seed and the start
/// button is clicked. Each run's draws are the draws up to its last, its history all before its
/// first; the window's analysis goes on from one to the next, as the engine reads it from the
/// window's rules.
inline std::vector<LiveRun> RunLiveSeeds(const LiveCase& c, std::vector<std::uint64_t> seeds)
{
    if (seeds.empty())
        seeds.push_back(c.seed);
    std::vector<LiveRun> runs(seeds.size());
    const Date day{2024, 3, 15};
    auto world = std::make_unique<CycleWorld>(LocalDateTime{day, 2, 0, 20, 0});
    CycleWorld& w = *world;
    window::Form1& f = w.t.form;
    platform::sim::SimEventLoop& loop = w.t.sim.loop;
    if (!w.start())
        return runs;
    if (c.lottery != 0)
        f.Combo2.setListIndex(c.lottery);
    w.calibrate();
    // The betting window's record is not in these settings; the note about it was read once.
    f.windowGuardUnsetTold = true;
    if (c.configure)
        c.configure(f);

    // Ticks 50 ms after the second, as the real loop aligns them, without jitter.
    const std::int64_t now = w.t.sim.clock.nowMs();
    loop.sleep(static_cast<int>((kLiveTickPhaseMs - now % 1000 + 1000) % 1000));
    f.Timer1.setInterval(1000);

    const int minutes = f.periodMinutes;
    const std::int64_t periodMs = std::int64_t{minutes} * 60'000;
    const std::int64_t midnight = ToEpochMs(LocalDateTime{day, 0, 0, 0, 0});
    // The first period of the replay starts with the draw of period n0 (its history's newest).
    const int n0 = static_cast<int>((w.t.sim.clock.nowMs() - midnight) / periodMs) + 1;
    const std::size_t each =
        c.periods > 0 ? c.periods
                      : static_cast<std::size_t>(c.days) * static_cast<std::size_t>(1440 / minutes);
    const std::size_t bets = each * seeds.size();
    std::vector<backtest::Draw> draws =
        SyntheticDraws(f.feedName, day, n0 - static_cast<int>(kLiveHistoryDraws) + 1, minutes,
                       kLiveHistoryDraws + bets, ScriptedDrawService::DefaultDigits);
    std::set<Text> missingIssues;
    for (const std::size_t period : c.missing)
        missingIssues.insert(draws[kLiveHistoryDraws + period].issue);
    // A late document comes 0.6 s after the next draw's settlement tick, unless told otherwise.
    std::map<Text, std::int64_t> lateUntil;
    const std::int64_t settleMs = std::int64_t{cycle::MarkSeconds(f.settleMark).value_or(0)} * 1000;
    for (const std::size_t period : c.late) {
        const backtest::Draw& draw = draws[kLiveHistoryDraws + period];
        lateUntil[draw.issue] =
            ToEpochMs(draw.drawTime) + periodMs + settleMs + kLiveTickPhaseMs + c.lateAfterNextSettleMs;
    }
    w.service.fails = [missingIssues, lateUntil](const Text& issue, std::int64_t nowMs) {
        const auto late = lateUntil.find(issue);
        return missingIssues.count(issue) > 0 || (late != lateUntil.end() && nowMs < late->second);
    };
    std::set<std::size_t> notStored = c.missing;
    notStored.insert(c.late.begin(), c.late.end());
    std::set<Text> notStoredIssues = missingIssues;
    for (const auto& [issue, until] : lateUntil)
        notStoredIssues.insert(issue);

    RecordWatcher watcher(f.Text2, w.t.sim.clock);
    // The user looks in at 0:20 of every period: after a stop, the wait over, a click on start.
    // Each visit books the next, so the loop holds one pending visit at a time; a visit of an
    // earlier run does nothing.
    std::size_t current = 0;
    std::vector<std::unique_ptr<std::function<void()>>> visits;
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        LiveRun& run = runs[s];
        const std::size_t first = kLiveHistoryDraws + s * each;
        const std::int64_t periodStart =
            midnight + (std::int64_t{n0} + static_cast<std::int64_t>(s * each)) * periodMs;
        // Past the settlement of the history's newest draw, before "0:15".
        loop.runUntil(std::max(periodStart + 12'000, w.t.sim.clock.nowMs()));
        if (f.automaticMode())
            f.Cmdstop.click();
        if (s == 0) {
            f.statWindow = c.statWindow;
            f.Ttj.setText(HistoryText(draws, kLiveHistoryDraws, kLiveHistoryDraws));
            if (c.configurePanel)
                c.configurePanel(f);
        }
        f.missStreak = 0;
        f.hitStreak = 0;
        f.stakeMultiple =
            f.stakeSequence.empty() ? std::int16_t{0} : ToInt16(f.stakeSequence.front()).value_or(0);
        f.profit = Decimal();
        f.Tgua.setText(u"");
        w.t.sim.random.setState(seeds[s]);
        const std::int64_t startedMs = w.t.sim.clock.nowMs();
        f.Cmdzidong.click();
        backtest::RulesOrError rules = backtest::RulesFromForm(f, c.afterStop);
        if (!rules.rules) {
            run.rulesError = rules.error;
            return runs;
        }
        run.rules = *rules.rules;
        run.rules.timing.tickPhaseMs = kLiveTickPhaseMs;

        current = s;
        const std::size_t from = watcher.lines.size();
        auto state = std::make_shared<std::pair<bool, std::optional<std::size_t>>>(true, std::nullopt);
        auto k = std::make_shared<std::size_t>(0);
        visits.push_back(std::make_unique<std::function<void()>>());
        std::function<void()>& visit = *visits.back();
        visit = [&, s, state, k, periodStart] {
            if (current != s)
                return;
            auto& [wasOn, stoppedAt] = *state;
            bool on = f.automaticMode();
            if (!on && wasOn)
                stoppedAt = *k;
            if (!on && stoppedAt && c.afterStop.kind == backtest::AfterStop::Kind::Restart &&
                *k - *stoppedAt == static_cast<std::size_t>(c.afterStop.waitPeriods)) {
                f.Cmdzidong.click();
                on = true;
                stoppedAt.reset();
            }
            wasOn = on;
            ++*k;
            loop.at(periodStart + static_cast<std::int64_t>(*k) * periodMs + 20'000, visit);
        };
        loop.at(periodStart + 20'000, visit);
        loop.runUntil(ToEpochMs(draws[first + each - 1].drawTime) + 12'500);
        for (std::size_t i = from; i < watcher.lines.size(); ++i)
            run.lines.push_back(WithoutPageWord(watcher.lines[i].text));
        for (const PageBet& bet : PageBets(w.t.sim.input.events())) {
            if (bet.atMs >= startedMs)
                run.pageBets.push_back(bet);
        }
        // The store has what the service published, up to this run's last draw.
        run.draws.assign(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(first + each));
        run.published = run.draws;
        std::erase_if(run.published,
                      [&](const backtest::Draw& d) { return missingIssues.count(d.issue) > 0; });
        run.publishedHistoryDraws =
            first - static_cast<std::size_t>(std::count_if(c.missing.begin(), c.missing.end(),
                                                           [&](std::size_t p) { return p < s * each; }));
        std::erase_if(run.draws, [&](const backtest::Draw& d) { return notStoredIssues.count(d.issue) > 0; });
        run.historyDraws =
            first - static_cast<std::size_t>(std::count_if(notStored.begin(), notStored.end(),
                                                           [&](std::size_t p) { return p < s * each; }));
    }
    return runs;
}

inline LiveRun RunLive(const LiveCase& c)
{
    return RunLiveSeeds(c, {}).front();
}

} // namespace tessaly::testing
