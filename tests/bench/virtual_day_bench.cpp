// A simulated day of Timer1 (1000 ms) and Timer2 (500 ms) with empty handlers: the cost of
// virtual time itself, under every sim test and the soak.
#include "platform/sim/sim_platform.h"
#include "window/controls.h"

#include <benchmark/benchmark.h>

namespace {

void BM_VirtualDay(benchmark::State& state)
{
    std::int64_t ticks = 0;
    for (auto _ : state) {
        tessaly::platform::sim::SimPlatform sim;
        tessaly::window::Timer timer1{u"Timer1"};
        tessaly::window::Timer timer2{u"Timer2"};
        timer1.setInterval(1000);
        timer2.setInterval(500);
        timer1.setEnabled(true);
        timer2.setEnabled(true);
        timer1.onTimer = [] {};
        timer2.onTimer = [] {};
        sim.loop.addTimer(timer1);
        sim.loop.addTimer(timer2);
        sim.loop.runFor(86'400'000);
        ticks += static_cast<std::int64_t>(sim.loop.ticksDelivered());
    }
    state.counters["ticks/day"] =
        benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
    state.counters["sim_s_per_wall_s"] =
        benchmark::Counter(86400.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualDay)->Unit(benchmark::kMillisecond);

} // namespace
