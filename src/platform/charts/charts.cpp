/*
 * Builds a Qt chart for each of the three views of a backtest: the equity fan, the drawdown
 * histogram and the sweep's heat map. MakeChart picks the builder, which reduces the data, styles
 * the chart and returns early with a "no data" title when there is nothing to draw. Otherwise it
 * adds the axes first and then the series, since a series can be attached only to axes the chart
 * already has. Series added later are painted over earlier ones, so the order of the calls decides
 * what stays visible.
 */
#include "platform/charts/charts.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QColorAxis>
#include <QFontDatabase>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace tessaly::platform::charts {

namespace {

// A year of one-minute draws is half a million points: the fan keeps about one per pixel.
constexpr std::size_t kFanPoints = 800;
constexpr std::size_t kHistogramBins = 20;
// Used by both the colour bar and the label axis beside it; the labels match the bar only while
// the two have the same number of ticks.
constexpr int kScaleTicks = 5;

QColor Rgb(unsigned rgb)
{
    return QColor(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                  static_cast<int>(rgb & 0xff));
}

// Cents are dropped from 100 yuan up, in either sign, to keep labels short: 99.5 gives "99.50" and
// -1234.56 gives "-1235".
QString Money(double yuan)
{
    return QString::number(yuan, 'f', std::fabs(yuan) >= 100 ? 0 : 2);
}

void Style(QChart& chart, const QString& title)
{
    chart.setAnimationOptions(QChart::NoAnimation);
    // The theme comes before the fonts, because applying a theme resets fonts and colours set
    // earlier.
    chart.setTheme(QChart::ChartThemeLight);
    const QString family = ChartFontFamily();
    QFont font(family);
    font.setPointSize(9);
    chart.legend()->setFont(font);
    QFont titleFont(family);
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    chart.setTitleFont(titleFont);
    chart.setTitle(title);
    chart.setMargins(QMargins(4, 4, 4, 4));
}

void StyleAxis(QAbstractAxis& axis, const QString& title)
{
    QFont font(ChartFontFamily());
    font.setPointSize(8);
    axis.setLabelsFont(font);
    axis.setTitleFont(font);
    axis.setTitleText(title);
}

// An area between two lines of the fan, opaque.
QAreaSeries* Band(const std::vector<FanPoint>& fan, double FanPoint::*lower, double FanPoint::*upper,
                  unsigned rgb, const QString& name)
{
    auto* upperLine = new QLineSeries;
    auto* lowerLine = new QLineSeries;
    for (const FanPoint& point : fan) {
        upperLine->append(point.draw, point.*upper);
        lowerLine->append(point.draw, point.*lower);
    }
    auto* area = new QAreaSeries(upperLine, lowerLine);
    area->setName(name);
    area->setColor(Rgb(rgb));
    area->setBorderColor(Rgb(rgb));
    QPen pen(Rgb(rgb));
    // Width 0 is a cosmetic pen, one pixel wide at any scale. In the fill's colour it leaves no
    // visible outline.
    pen.setWidth(0);
    area->setPen(pen);
    return area;
}

// The series must join the chart before it is attached, and both axes must already be in the
// chart. The chart takes ownership of the series.
void Attach(QChart& chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart.addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QChart* EquityChart(const ChartData& data)
{
    auto* chart = new QChart;
    const std::vector<FanPoint> fan = FanBands(data.equity, kFanPoints, data.drawsPerPoint);
    Style(*chart, fan.empty() ? QStringLiteral("资金曲线 (无数据)")
                              : QStringLiteral("资金曲线: %1 个种子").arg(data.equity.size()));
    // Without data the title says so; no axis stands with a scale of nothing.
    if (fan.empty())
        return chart;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    StyleAxis(*x, QStringLiteral("期数"));
    StyleAxis(*y, QStringLiteral("盈利 (元)"));
    x->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // The wide band goes in first: both are opaque, so in the other order it would cover the
    // 25–75% band.
    Attach(*chart, Band(fan, &FanPoint::p5, &FanPoint::p95, kOuterBandRgb, QStringLiteral("5–95%")), x, y);
    Attach(*chart, Band(fan, &FanPoint::p25, &FanPoint::p75, kInnerBandRgb, QStringLiteral("25–75%")), x, y);
    // Starting from 0 keeps the break-even line in view even when all seeds win or all lose.
    double low = 0, high = 0;
    for (const FanPoint& point : fan) {
        low = std::min(low, point.p5);
        high = std::max(high, point.p95);
    }
    // With few seeds every curve is worth seeing, thin, over the bands.
    if (data.equity.size() <= kMaxSingleCurves) {
        // The same rounding as in FanBands, so for curves of one length the single lines are
        // sampled at the same draws as the bands. A curve of 2001 points is read at every third
        // one.
        const std::size_t step =
            std::max<std::size_t>(1, (data.equity.front().size() + kFanPoints - 1) / kFanPoints);
        bool first = true;
        for (const auto& curve : data.equity) {
            auto* line = new QLineSeries;
            for (std::size_t draw = 0; draw < curve.size(); draw += step) {
                line->append(static_cast<double>(draw) * data.drawsPerPoint, curve[draw]);
                // A single curve can leave the 5–95% band, so its points widen the range too.
                low = std::min(low, curve[draw]);
                high = std::max(high, curve[draw]);
            }
            QPen pen(QColor(90, 90, 90, 150));
            pen.setWidthF(0.8);
            line->setPen(pen);
            line->setName(QStringLiteral("单个种子"));
            Attach(*chart, line, x, y);
            // The single curves share one name, so the first keeps its legend entry and the rest
            // are hidden. The markers exist only once the line is in the chart, hence after
            // Attach.
            if (!first)
                chart->legend()->markers(line).front()->setVisible(false);
            first = false;
        }
    }
    // Added last so that it lies over the bands and the single curves.
    auto* median = new QLineSeries;
    for (const FanPoint& point : fan)
        median->append(point.draw, point.p50);
    QPen pen(Rgb(kMedianRgb));
    pen.setWidthF(2);
    median->setPen(pen);
    median->setName(QStringLiteral("中位数"));
    Attach(*chart, median, x, y);

    // A fan of one point ends at draw 0; the floor of 1 keeps the axis from having no width.
    x->setRange(0, std::max(1.0, fan.back().draw));
    x->applyNiceNumbers();
    // Five percent of the span, but at least 1 yuan, so flat curves still get a range. From -200
    // to 800 the pad is 50 and the axis covers -250 to 850 before rounding to nice numbers.
    const double pad = std::max(1.0, (high - low) * 0.05);
    y->setRange(low - pad, high + pad);
    y->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart* DrawdownChart(const ChartData& data)
{
    auto* chart = new QChart;
    const std::vector<Bin> bins = Histogram(data.maxDrawdowns, kHistogramBins);
    Style(*chart, bins.empty() ? QStringLiteral("最大回撤分布 (无数据)") : QStringLiteral("最大回撤分布"));
    // Before any run: the title alone, no axis title and no 0 .. 1 scale of no seeds.
    if (bins.empty()) {
        chart->legend()->hide();
        return chart;
    }
    auto* set = new QBarSet(QStringLiteral("种子数"));
    set->setColor(Rgb(kInnerBandRgb));
    set->setBorderColor(Rgb(kMedianRgb));
    std::size_t most = 0;
    for (const Bin& bin : bins) {
        *set << static_cast<double>(bin.count);
        // The tallest bar sets the top of the vertical axis.
        most = std::max(most, bin.count);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.95);
    // The bins' edges under the bars, a few of them: bar i stands at i, its edges at i ± 0.5.
    auto* x = new QCategoryAxis;
    // Labels sit on the boundary values themselves, because they name the edges of bins; by
    // default they would be centred between two boundaries.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // With 20 bins this is 4, so the left edges of bins 0, 4, 8, 12 and 16 are labelled, at -0.5,
    // 3.5 and so on up to 15.5.
    const std::size_t every = std::max<std::size_t>(1, bins.size() / 5);
    for (std::size_t i = 0; i < bins.size(); i += every)
        x->append(Money(bins[i].from), static_cast<double>(i) - 0.5);
    // Closes the axis with the last bin's right edge. For 20 bins, 20 % 4 = 0 differs from 1 % 4 =
    // 1, so a label goes to 19.5. For a single bin both sides are 0 and just its left edge is
    // labelled.
    if (!bins.empty() && bins.size() % every != 1 % every)
        x->append(Money(bins.back().to), static_cast<double>(bins.size()) - 0.5);
    x->setRange(-0.5, static_cast<double>(std::max<std::size_t>(bins.size(), 1)) - 0.5);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, static_cast<double>(std::max<std::size_t>(most, 1)));
    y->applyNiceNumbers();
    StyleAxis(*x, QStringLiteral("最大回撤 (元)"));
    StyleAxis(*y, QStringLiteral("种子数"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    Attach(*chart, series, x, y);
    chart->legend()->hide();
    return chart;
}

// Two straight blends that meet at the middle colour: t = 0.25 is halfway from low to middle, t =
// 0.5 is exactly the middle, and t = 0.75 is halfway from there to high. Values outside 0 to 1
// take the end colours.
QColor HeatColour(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const QColor low = Rgb(kHeatLowRgb), mid = Rgb(kHeatMidRgb), high = Rgb(kHeatHighRgb);
    const QColor& a = t < 0.5 ? low : mid;
    const QColor& b = t < 0.5 ? mid : high;
    const double u = t < 0.5 ? t * 2 : (t - 0.5) * 2;
    auto mix = [u](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * u)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QChart* SweepChart(const ChartData& data)
{
    auto* chart = new QChart;
    const SweepGrid& grid = data.sweep;
    const QString title = QString::fromStdString(grid.title);
    Style(*chart, grid.usable() ? title : QStringLiteral("参数扫描 (无数据)"));
    chart->legend()->hide();
    // Past this point the grid has at least one cell and as many values as its labels call for;
    // the minimum, the indexing and the use of the first point below depend on it.
    if (!grid.usable())
        return chart;
    auto* x = new QCategoryAxis;
    auto* y = new QCategoryAxis;
    StyleAxis(*x, QString::fromStdString(grid.columnName));
    StyleAxis(*y, QString::fromStdString(grid.rowName));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    const std::size_t rows = grid.rowLabels.size(), columns = grid.columnLabels.size();
    // A category is given by its upper end, so column c covers c to c + 1, the same span its cells
    // are drawn in.
    for (std::size_t c = 0; c < columns; ++c)
        x->append(QString::fromStdString(grid.columnLabels[c]), static_cast<double>(c + 1));
    // The first row at the top, as in the table.
    for (std::size_t r = rows; r-- > 0;)
        y->append(QString::fromStdString(grid.rowLabels[r]), static_cast<double>(rows - r));
    x->setRange(0, static_cast<double>(columns));
    y->setRange(0, static_cast<double>(rows));
    x->setStartValue(0);
    y->setStartValue(0);

    const auto [lowest, highest] = std::minmax_element(grid.values.begin(), grid.values.end());
    const double low = *lowest, high = *highest;
    // When all cells are equal a span of 1 avoids dividing by zero, and each cell gets the low
    // colour.
    const double span = high > low ? high - low : 1.0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const double value = grid.values[r * columns + c];
            auto* top = new QLineSeries;
            auto* bottom = new QLineSeries;
            const auto left = static_cast<double>(c), right = static_cast<double>(c + 1);
            // The vertical axis grows upwards while rows count downwards: of three rows, row 0
            // lies between 2 and 3.
            const auto upper = static_cast<double>(rows - r), lower = static_cast<double>(rows - r - 1);
            top->append(left, upper);
            top->append(right, upper);
            bottom->append(left, lower);
            bottom->append(right, lower);
            auto* cell = new QAreaSeries(top, bottom);
            // With cells from -50 to 150, a value of 50 gives 100 / 200 = 0.5, the middle colour.
            cell->setColor(HeatColour((value - low) / span));
            QPen edge(Qt::white);
            edge.setWidthF(1);
            cell->setPen(edge);
            Attach(*chart, cell, x, y);
        }
    }
    // Each cell's value written in it: a point at its centre whose label is the value.
    QFont valueFont(ChartFontFamily());
    valueFont.setPointSize(8);
    std::vector<QScatterSeries*> values;
    // A second pass, after all cells are in the chart, so that no cell is painted over a
    // neighbour's text.
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            auto* centre = new QScatterSeries;
            centre->append(static_cast<double>(c) + 0.5, static_cast<double>(rows - r) - 0.5);
            centre->setMarkerSize(1);
            centre->setColor(Qt::transparent);
            centre->setBorderColor(Qt::transparent);
            const double value = grid.values[r * columns + c];
            // The format holds the finished number and no placeholder, so the label shows the
            // cell's value and not the point's coordinates.
            centre->setPointLabelsFormat(QString::number(value, 'f', std::fabs(value) >= 100 ? 0 : 2));
            centre->setPointLabelsVisible(true);
            // Without clipping, text wider than its cell is not cut off at the edge of the plot
            // area.
            centre->setPointLabelsClipping(false);
            centre->setPointLabelsFont(valueFont);
            centre->setPointLabelsColor(Qt::black);
            chart->addSeries(centre);
            centre->attachAxis(x);
            centre->attachAxis(y);
            values.push_back(centre);
        }
    }
    // The legend of the colours: a colour scale beside the grid, carried by one of those points.
    QScatterSeries* centres = values.front();
    auto* scale = new QColorAxis;
    // In object mode y runs downwards from 0 to 1, so the gradient starts with the low colour at
    // the bottom and ends with the high one at the top.
    QLinearGradient gradient(QPointF(0, 1), QPointF(0, 0));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, Rgb(kHeatLowRgb));
    gradient.setColorAt(0.5, Rgb(kHeatMidRgb));
    gradient.setColorAt(1, Rgb(kHeatHighRgb));
    scale->setGradient(gradient);
    // The same rule as for the span: equal cells get a scale one unit long, as an axis needs two
    // different ends.
    const double top = high > low ? high : low + 1;
    scale->setRange(low, top);
    scale->setTickCount(kScaleTicks);
    scale->setSize(12);
    StyleAxis(*scale, QString());
    // The colour axis writes its labels over the bar's edge, so a minus sign falls under the
    // gradient: the bar shows no labels, and a value axis beside it, laid out by its labels'
    // own width, carries the same ticks (an axis is drawn with no series on it).
    scale->setLabelsVisible(false);
    chart->addAxis(scale, Qt::AlignRight);
    // The colour axis needs a series to belong to. The points are transparent, so attaching one
    // does not change the picture.
    centres->attachAxis(scale);
    auto* labels = new QValueAxis;
    // The name lets this axis be told apart from the chart's other axes.
    labels->setObjectName(QString::fromLatin1(kScaleLabelsAxis));
    labels->setRange(low, top);
    labels->setTickCount(kScaleTicks);
    // One format for all the ticks: if either end reaches 100 in size, none of them shows
    // decimals.
    labels->setLabelFormat(std::fabs(low) >= 100 || std::fabs(top) >= 100 ? QStringLiteral("%.0f")
                                                                          : QStringLiteral("%.2f"));
    labels->setGridLineVisible(false);
    labels->setLineVisible(false);
    StyleAxis(*labels, QString());
    chart->addAxis(labels, Qt::AlignRight);
    return chart;
}

} // namespace

// The choice is made at the first call and kept, so fonts added later are not noticed. That call
// needs a running GUI application, because it asks the font database. The names are tried in
// order, and a system with none of them gets the application's default family.
QString ChartFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Sans SC"}) {
            if (installed.contains(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        return QFont().family();
    }();
    return family;
}

// The chart has no parent when it is returned, so the caller has to take ownership, for instance
// by giving it to a chart view.
QChart* MakeChart(ChartKind kind, const ChartData& data)
{
    switch (kind) {
    case ChartKind::Equity:
        return EquityChart(data);
    case ChartKind::Drawdown:
        return DrawdownChart(data);
    case ChartKind::Sweep:
        return SweepChart(data);
    }
    // Reached only by a value outside the enum, which gets the equity chart, so the result is
    // never null.
    return EquityChart(data);
}

} // namespace tessaly::platform::charts
