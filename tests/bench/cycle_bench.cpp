// A simulated day of the whole program in automatic mode, per lottery kind: the real handlers
// on virtual time against the scripted draw service. x_realtime is simulated seconds per wall
// second.
#include "sim/cycle/simulated_day.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SimulatedDay(benchmark::State& state)
{
    double simulatedSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tessaly::testing::SimulatedDay day(tessaly::testing::DayOptions{static_cast<int>(state.range(0))});
        state.ResumeTiming();
        if (!day.run()) {
            state.SkipWithError("the load closed the window");
            return;
        }
        simulatedSeconds += static_cast<double>(day.simulatedMs()) / 1000.0;
    }
    state.counters["x_realtime"] = benchmark::Counter(simulatedSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedDay)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
