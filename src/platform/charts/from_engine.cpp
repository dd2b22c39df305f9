/*
 * Turns seed results and sweep rows into the plain vectors that the charts draw. Equity curves are
 * padded to the longest one, so all curves in `data.equity` have the same length. The sweep's flat
 * list becomes a row-major grid, its rows and columns in the order in which their labels first
 * appear.
 */
#include "platform/charts/from_engine.h"

#include "base/text.h"

#include <algorithm>
#include <map>
#include <string>

namespace tessaly::platform::charts {

namespace {

// Linear search that appends a value it doesn't find, so a label keeps the index it first got.
template <typename T> std::size_t IndexOf(std::vector<T>& list, const T& value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        return static_cast<std::size_t>(it - list.begin());
    list.push_back(value);
    return list.size() - 1;
}

} // namespace

ChartData FromEngine(std::span<const backtest::SeedResult> results, std::span<const backtest::SweepRow> sweep,
                     SweepValue value)
{
    ChartData data;
    std::size_t points = 0;
    for (const auto& result : results)
        points = std::max(points, result.equity.size());
    // The points are equally spaced: the step is that of the longest curve's first two.
    for (const auto& result : results) {
        // With no curve of two points, `drawsPerPoint` keeps its default. Draws 50 and 100 give a
        // step of 50.
        if (result.equity.size() >= 2 && result.equity.size() == points) {
            data.drawsPerPoint = static_cast<double>(result.equity[1].draw - result.equity[0].draw);
            break;
        }
    }
    for (const auto& result : results) {
        std::vector<double> curve;
        curve.reserve(points);
        for (const auto& point : result.equity)
            curve.push_back(point.profit);
        const double last = curve.empty() ? 0.0 : curve.back();
        // With three points, the profits {5, -2} become {5, -2, -2}; a seed without points becomes
        // a flat zero line.
        curve.resize(points, last);
        if (points > 0)
            data.equity.push_back(std::move(curve));
        data.maxDrawdowns.push_back(result.maxDrawdown.toDouble());
    }

    if (sweep.empty())
        return data;
    SweepGrid& grid = data.sweep;
    grid.title = value == SweepValue::MedianProfit ? "盈利中位数 (元)" : "触及止损的种子比例";
    grid.rowName = "倍投序列";
    std::vector<std::int16_t> periods;
    // Called only to collect the distinct periods: their number decides the form of the labels, so
    // it must be known before the first one is built.
    for (const auto& row : sweep)
        IndexOf(periods, row.refreshPeriod);
    const bool withPeriods = periods.size() > 1;
    grid.columnName = withPeriods ? "号码个数 / 预测周期" : "号码个数";
    std::map<std::pair<std::size_t, std::size_t>, double> cells;
    for (const auto& row : sweep) {
        const std::size_t r = IndexOf(grid.rowLabels, ToUtf8(row.stakeSequence));
        std::string column = std::to_string(row.digitCount);
        if (withPeriods)
            column += " / " + std::to_string(row.refreshPeriod);
        const std::size_t c = IndexOf(grid.columnLabels, column);
        // A later row with the same labels overwrites the earlier one.
        cells[{r, c}] =
            value == SweepValue::MedianProfit ? row.summary.profit.p50 : row.summary.stopLossShare;
    }
    // The grid can be laid out only now that the number of columns is final. With three columns,
    // cell {1, 2} lands at 1 * 3 + 2 = 5; combinations the sweep lacks stay 0.
    grid.values.assign(grid.rowLabels.size() * grid.columnLabels.size(), 0.0);
    for (const auto& [at, cell] : cells)
        grid.values[at.first * grid.columnLabels.size() + at.second] = cell;
    return data;
}

} // namespace tessaly::platform::charts
