#pragma once
// The engine's results as the charts' numbers: the seeds' equity and drawdowns, the sweep's grid.

#include "backtest/engine.h"
#include "platform/charts/chart_data.h"

#include <span>

namespace tessaly::platform::charts {

/// What a cell of the sweep's heat map shows.
enum class SweepValue
{
    MedianProfit,
    StopLossShare,
};

/// The charts of one run. A seed that ended early keeps its last profit to the end of the range;
/// `drawsPerPoint` is the run's ReplayOptions::equityEvery. The heat map has one row per stake
/// sequence and one column per digit count (and refresh period, where the grid has several).
[[nodiscard]] ChartData FromEngine(std::span<const backtest::SeedResult> results,
                                   std::span<const backtest::SweepRow> sweep = {},
                                   SweepValue value = SweepValue::MedianProfit);

} // namespace tessaly::platform::charts
