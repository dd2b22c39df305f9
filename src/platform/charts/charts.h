#pragma once
// The three backtest charts on Qt Charts, for the window and for the PNG files alike.

#include "platform/charts/chart_data.h"

#include <QChart>
#include <QString>

namespace tessaly::platform::charts {

/// A new chart of `kind` over `data` (the caller owns it). A chart without data says so in its title.
QChart* MakeChart(ChartKind kind, const ChartData& data);

/// The object name of the heat map's axis that writes the colour scale's values.
inline constexpr const char* kScaleLabelsAxis = "scaleLabels";

/// The family the charts write their Chinese texts in (the first CJK face installed).
QString ChartFontFamily();

} // namespace tessaly::platform::charts
