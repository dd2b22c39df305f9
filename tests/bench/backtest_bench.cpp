// One year of a one-minute lottery (525,600 draws) replayed by the backtest engine for a few
// seeds per iteration, on one thread (the rate per core) and on all cores. draw_seeds is the
// draws × seeds of one iteration; draw_seeds_per_s its rate, s_per_draw_seed the wall time of one.
// Compare with BM_SimulatedDay/1: the whole program on virtual time, x_realtime simulated
// seconds per wall second (one draw a minute, so x_realtime / 60 draws per second).
#include "backtest/engine.h"
#include "sim/backtest/draws.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <stop_token>
#include <thread>

namespace {

using tessaly::Decimal;
using tessaly::backtest::AfterStop;
using tessaly::backtest::Draw;
using tessaly::backtest::Rules;

constexpr std::size_t kHistory = 40;
constexpr std::size_t kYear = 525'600;

const std::vector<Draw>& YearOfDraws()
{
    static const std::vector<Draw> draws =
        tessaly::testing::SyntheticDraws(u"/HN60.json", tessaly::Date{2024, 1, 1}, 1, 1, kHistory + kYear);
    return draws;
}

/// The window's defaults at the 元 unit with the alarm rules on and a restart after every stop.
Rules YearRules()
{
    Rules r;
    r.stakeSequence = {u"1", u"2", u"4", u"8", u"16", u"32", u"64"};
    r.digitCount = 5;
    r.unitDivisor = 1;
    r.prize = *Decimal::Parse(u"19.70");
    r.refreshPeriod = 7;
    r.upperLimit = Decimal::FromInt(100);
    r.lowerLimit = Decimal::FromInt(500);
    r.plannedWins = 30;
    r.afterStop = {AfterStop::Kind::Restart, 0};
    return r;
}

void BM_BacktestYear(benchmark::State& state)
{
    const std::vector<Draw>& draws = YearOfDraws();
    const Rules rules = YearRules();
    const std::vector<std::uint64_t> seeds =
        tessaly::backtest::SeedRange(1, static_cast<std::size_t>(state.range(0)));
    tessaly::backtest::RunOptions options;
    options.threads = static_cast<unsigned>(state.range(1));
    options.replay.equityEvery = 1440; // one point a day
    double profit = 0;
    for (auto _ : state) {
        const auto results = tessaly::backtest::ReplaySeeds(rules, draws, kHistory, seeds, options);
        profit += results.front().finalProfit.toDouble();
    }
    benchmark::DoNotOptimize(profit);
    const double drawSeeds = static_cast<double>(kYear) * static_cast<double>(seeds.size());
    state.counters["draw_seeds"] = drawSeeds;
    state.counters["draw_seeds_per_s"] =
        benchmark::Counter(drawSeeds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["s_per_draw_seed"] =
        benchmark::Counter(drawSeeds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// {seeds, threads}: 4 seeds on one thread, 16 seeds on all cores (threads 0).
BENCHMARK(BM_BacktestYear)->Args({4, 1})->Args({16, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// The number-set pass alone over the year (a run of no seeds), and how soon a stop sent `arg` ms
// after a run's start, while the pass still runs, ends it: the wall time from the stop request
// to the run's return.
void BM_NumberSetPassYear(benchmark::State& state)
{
    const std::vector<Draw>& draws = YearOfDraws();
    const Rules rules = YearRules();
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::backtest::ReplaySeeds(rules, draws, kHistory, {}));
}
BENCHMARK(BM_NumberSetPassYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StopDuringNumberSetPass(benchmark::State& state)
{
    const std::vector<Draw>& draws = YearOfDraws();
    const Rules rules = YearRules();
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
    // Seeds replayed although the stop came in the pass: 0 while the pass is longer than the wait.
    state.counters["seeds_replayed"] = static_cast<double>(replayed);
}
BENCHMARK(BM_StopDuringNumberSetPass)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
