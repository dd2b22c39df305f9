// One statistics pass with its panel refresh over the largest history the pass reads (1501
// lines), on the sim platform: the work the cycle loop does at every draw fetch.
#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "base/convert.h"
#include "support/sim_app.h"

#include <benchmark/benchmark.h>

namespace {

using tessaly::Text;

Text History1501()
{
    Text history;
    std::uint32_t state = 12345;
    for (int line = 0; line < 1501; ++line) {
        if (line > 0)
            history += tessaly::kCrLf;
        Text digits;
        for (int d = 0; d < 5; ++d) {
            state = state * 1103515245u + 12345u;
            digits += static_cast<char16_t>(u'0' + (state >> 16) % 10);
        }
        history += tessaly::FormatFourDigits(1501 - line) + u" " + digits;
        for (char16_t c : digits)
            history += Text(u" ") + c;
    }
    return history;
}

void RunPasses(benchmark::State& state, std::int16_t window)
{
    tessaly::testing::SimApp t;
    tessaly::analysis::WireAnalysis(t.app);
    tessaly::analysis::InitSlotColours(t.form);
    t.form.slotActive.fill(true);
    t.form.Check2.setValue(1); // machine-select: the panel follows the ranking
    t.form.Combo1.addItem(u"万位定胆");
    t.form.Combo1.setListIndex(0);
    t.form.statWindow = window;
    t.form.Ttj.setText(History1501());
    for (auto _ : state) {
        tessaly::analysis::AnalyseHistory(t.app);
        benchmark::DoNotOptimize(t.form.Rdaxiao.text().data());
    }
}

// No window: all 1501 lines are counted.
void BM_StatisticsPass1501(benchmark::State& state)
{
    RunPasses(state, 0);
}
BENCHMARK(BM_StatisticsPass1501)->Unit(benchmark::kMicrosecond);

// The default window of 30 draws.
void BM_StatisticsPass1501Window30(benchmark::State& state)
{
    RunPasses(state, 30);
}
BENCHMARK(BM_StatisticsPass1501Window30)->Unit(benchmark::kMicrosecond);

} // namespace
