/*
 * Reduces the raw numbers of a backtest to what a chart can show. Equity curves become percentile
 * bands, computed across the seeds at evenly spaced draws, and single values become histogram
 * bars. The functions keep no state, and empty input gives an empty result or 0.
 */
#include "platform/charts/chart_data.h"

#include <algorithm>
#include <cmath>

namespace tessaly::platform::charts {

double Percentile(std::vector<double>& values, double p)
{
    if (values.empty())
        return 0;
    // For 10, 20, 30, 40 and p = 25 the rank is 0.75, between indexes 0 and 1, and the result is
    // 10 + 10 × 0.75 = 17.5.
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    // A partial sort is enough: it puts the right value at this index and nothing smaller after
    // it, which the search for the next rank relies on.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(below), values.end());
    const double low = values[below];
    if (above == below)
        return low;
    // The next rank is the smallest of the values above the nth.
    const double high = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(above), values.end());
    return low + (high - low) * (rank - static_cast<double>(below));
}

std::vector<FanPoint> FanBands(const std::vector<std::vector<double>>& equity, std::size_t maxPoints,
                               double drawsPerPoint)
{
    std::vector<FanPoint> fan;
    if (equity.empty() || maxPoints == 0)
        return fan;
    // The shortest curve sets the length, so that every column has a value from each seed.
    std::size_t draws = equity.front().size();
    for (const auto& curve : equity)
        draws = std::min(draws, curve.size());
    if (draws == 0)
        return fan;
    // Rounded up: 2001 draws at 800 points give a step of 3.
    const std::size_t step = std::max<std::size_t>(1, (draws + maxPoints - 1) / maxPoints);
    // One buffer serves all draws. Percentile reorders it, which does no harm because the five
    // calls need the same values in no particular order, and the next draw overwrites them.
    std::vector<double> column(equity.size());
    auto add = [&](std::size_t draw) {
        for (std::size_t seed = 0; seed < equity.size(); ++seed)
            column[seed] = equity[seed][draw];
        FanPoint point;
        point.draw = static_cast<double>(draw) * drawsPerPoint;
        point.p5 = Percentile(column, 5);
        point.p25 = Percentile(column, 25);
        point.p50 = Percentile(column, 50);
        point.p75 = Percentile(column, 75);
        point.p95 = Percentile(column, 95);
        fan.push_back(point);
    };
    for (std::size_t draw = 0; draw < draws; draw += step)
        add(draw);
    // With 2001 draws and a step of 3 the loop ends at index 1998, so index 2000 is added here to
    // show the final result.
    if ((draws - 1) % step != 0)
        add(draws - 1);
    return fan;
}

std::vector<Bin> Histogram(const std::vector<double>& values, std::size_t bins)
{
    std::vector<Bin> out;
    if (values.empty() || bins == 0)
        return out;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double from = *lowest;
    // All seeds alike still make one visible bar.
    const double width = *highest > from ? (*highest - from) / static_cast<double>(bins) : 1.0;
    if (*highest == from)
        bins = 1;
    out.resize(bins);
    for (std::size_t i = 0; i < bins; ++i) {
        out[i].from = from + width * static_cast<double>(i);
        out[i].to = from + width * static_cast<double>(i + 1);
    }
    for (double value : values) {
        // From 0 to 100 in 20 bins the width is 5, and 37 falls in bin 7. The maximum itself gives
        // index 20, one past the end, and the clamp puts it in bin 19.
        auto i = static_cast<std::size_t>((value - from) / width);
        out[std::min(i, bins - 1)].count += 1;
    }
    return out;
}

} // namespace tessaly::platform::charts
