#pragma once
// What the backtest charts draw, in plain numbers: the equity of every seed after each settled
// draw, the deepest drawdown of every seed, and the sweep's grid. The charts read nothing else,
// so the window, the command line and the tests hand them the same thing.

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly::platform::charts {

/// The three charts of a backtest.
enum class ChartKind
{
    Equity,   // the seeds' equity curves as a fan of percentile bands
    Drawdown, // the distribution of the seeds' deepest drawdowns
    Sweep,    // the parameter grid as a heat map
};

/// One grid of a sweep: rows × columns cells, row-major, with the labels of both axes.
struct SweepGrid
{
    std::string title;      // what a cell's colour means, e.g. "盈利中位数 (元)"
    std::string rowName;    // e.g. "倍投序列"
    std::string columnName; // e.g. "号码个数"
    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    std::vector<double> values; // rowLabels.size() × columnLabels.size(), row by row
    [[nodiscard]] bool usable() const
    {
        return !rowLabels.empty() && !columnLabels.empty() &&
               values.size() == rowLabels.size() * columnLabels.size();
    }
};

struct ChartData
{
    /// Per seed, the profit in yuan after each settled draw (all of one length: the range's draws).
    std::vector<std::vector<double>> equity;
    /// The draws between two points of a curve (a long range keeps one point every so many).
    double drawsPerPoint = 1;
    /// Per seed, the deepest fall of the profit from an earlier high, in yuan (a positive amount).
    std::vector<double> maxDrawdowns;
    SweepGrid sweep;
};

/// The fan of the equity curves at one draw: the percentiles 5, 25, 50, 75 and 95 over the seeds.
struct FanPoint
{
    double draw = 0; // the draw's index in the range, from 0
    double p5 = 0, p25 = 0, p50 = 0, p75 = 0, p95 = 0;
};

/// The fan over the range, at most `maxPoints` points (every n-th draw, the last one always):
/// a year of draws is far more than a chart has pixels.
std::vector<FanPoint> FanBands(const std::vector<std::vector<double>>& equity, std::size_t maxPoints,
                               double drawsPerPoint = 1);

/// The value at percentile `p` (0 … 100) of `values`, by linear interpolation between the two
/// nearest ranks; `values` is reordered. 0 for none.
double Percentile(std::vector<double>& values, double p);

/// One bar of the drawdown histogram: [from, to) in yuan and the number of seeds in it.
struct Bin
{
    double from = 0, to = 0;
    std::size_t count = 0;
};

/// `bins` equal bins from the smallest to the largest value (the largest counted in the last).
std::vector<Bin> Histogram(const std::vector<double>& values, std::size_t bins);

/// The fan's colours (0xRRGGBB), opaque so that the bands show in a picture as they are.
inline constexpr unsigned kOuterBandRgb = 0xb4cdeb; // 5 … 95 %
inline constexpr unsigned kInnerBandRgb = 0x6b9bd6; // 25 … 75 %
inline constexpr unsigned kMedianRgb = 0x1b3a78;
/// The heat map from the lowest cell to the highest.
inline constexpr unsigned kHeatLowRgb = 0x2c7bb6;
inline constexpr unsigned kHeatMidRgb = 0xffffbf;
inline constexpr unsigned kHeatHighRgb = 0xd7191c;

/// Curves of single seeds are drawn over the bands only while there are this few of them.
inline constexpr std::size_t kMaxSingleCurves = 10;

} // namespace tessaly::platform::charts
