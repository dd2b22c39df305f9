// How soon a stop ends a backtest run over a year of a one-minute lottery (525,600 draws) that is
// still in its number-set pass, before any seed: the wall time from the stop request to the
// run's return (BM_StopDuringNumberSetPass, the stop sent `arg` ms after the start), beside the
// pass's own length (BM_NumberSetPassYear, a run of no seeds).
#include "backtest/engine.h"
#include "sim/backtest/draws.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <stop_token>
#include <thread>

namespace {

using tessaly::backtest::Draw;
using tessaly::backtest::Rules;

constexpr std::size_t kHistory = 1440;
constexpr std::size_t kYear = 525'600;

const std::vector<Draw>& YearOfDraws()
{
    static const std::vector<Draw> draws =
        tessaly::testing::SyntheticDraws(u"/HN60.json", tessaly::Date{2024, 1, 1}, 1, 1, kHistory + kYear);
    return draws;
}

Rules PassRules()
{
    Rules r;
    r.stakeSequence = {u"1", u"2", u"4", u"8", u"16", u"32", u"64"};
    r.digitCount = 5;
    r.refreshPeriod = 7;
    return r;
}

void BM_NumberSetPassYear(benchmark::State& state)
{
    const std::vector<Draw>& draws = YearOfDraws();
    const Rules rules = PassRules();
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::backtest::ReplaySeeds(rules, draws, kHistory, {}));
}
BENCHMARK(BM_NumberSetPassYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StopDuringNumberSetPass(benchmark::State& state)
{
    const std::vector<Draw>& draws = YearOfDraws();
    const Rules rules = PassRules();
    const std::vector<std::uint64_t> seeds = tessaly::backtest::SeedRange(1, 4);
    std::size_t replayed = 0;
    for (auto _ : state) {
        std::stop_source stop;
        tessaly::backtest::RunOptions options;
        options.stop = stop.get_token();
        std::thread run([&] {
            replayed += tessaly::backtest::ReplaySeeds(rules, draws, kHistory, seeds, options).size();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        run.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
    // Seeds replayed although the stop came in the pass: 0 when the pass is longer than the wait.
    state.counters["seeds_replayed"] = static_cast<double>(replayed);
}
BENCHMARK(BM_StopDuringNumberSetPass)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
