// The charts as PNG files: the size asked for, a picture that is not blank, the bands and the
// heat map's ends in their colours; and the numbers under the fan and the histogram.

#include "platform/charts/chart_data.h"
#include "platform/charts/charts.h"
#include "platform/charts/png.h"

#include <QApplication>
#include <QColorAxis>
#include <QImage>
#include <QRgb>
#include <QValueAxis>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace charts = tessaly::platform::charts;

namespace {

// One folder per test process, gone when the process ends.
struct TempFolder
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder, which the destructor deletes whole.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tessaly-charts-" + std::to_string(::getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::filesystem::path TempPng(const std::string& name)
{
    // The folder is made at the first call and removed at process exit, so all tests in the
    // process share it. A file written by one test is still there for the next, so names must
    // differ.
    static const TempFolder folder;
    return folder.path / name;
}

// Random-walk seeds around a drift: a fan with some width.
charts::ChartData Walks(std::size_t seeds, std::size_t draws)
{
    charts::ChartData data;
    // A fixed seed gives the same walks on each run. How normal_distribution turns the random bits
    // into steps is up to the standard library, so no test should rest on exact curve values.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.02, 1.0);
    for (std::size_t seed = 0; seed < seeds; ++seed) {
        std::vector<double> curve(draws);
        // The high starts at 0, the profit before the first draw, so a curve that only falls still
        // has a drawdown. Steps of -2, +5 and -1 give profits -2, 3, 2, highs 0, 3, 3 and a
        // deepest drop of 2.
        double profit = 0, high = 0, deepest = 0;
        for (double& value : curve) {
            profit += step(random);
            value = profit;
            // The high is raised before the drop is measured, so a new high counts as a drop of 0
            // and not as a negative one.
            high = std::max(high, profit);
            deepest = std::max(deepest, high - profit);
        }
        // One curve and one drawdown are added per seed, so the same index means the same seed in
        // both lists.
        data.equity.push_back(std::move(curve));
        data.maxDrawdowns.push_back(deepest);
    }
    data.sweep.title = "盈利中位数 (元)";
    data.sweep.rowName = "倍投序列";
    data.sweep.columnName = "号码个数";
    data.sweep.rowLabels = {"1,2,4", "1,3,9", "1,2,4,8"};
    data.sweep.columnLabels = {"3", "4", "5", "6"};
    // Three rows by four columns need twelve values: -50, -41 and so on up to -50 + 9 × 11 = 49.
    // The heat scale test checks both ends, so a change here must be made there too.
    for (int i = 0; i < 12; ++i)
        data.sweep.values.push_back(-50.0 + 9.0 * i);
    return data;
}

struct Picture
{
    QImage image;
    std::set<QRgb> colours;
    // Takes 0xRRGGBB and matches it exactly; a pixel blended by smoothing or transparency does not
    // count. qRgb sets the alpha to 0xff, which is why Load forces the same alpha on each pixel.
    bool has(unsigned rgb) const
    {
        return colours.count(qRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff)) > 0;
    }
};

Picture Load(const std::filesystem::path& path)
{
    Picture picture;
    // ASSERT needs a function returning void, so a failed load is only recorded here. The image
    // then has no size, the loops do not run and the colour set stays empty, which fails the
    // caller's checks too.
    EXPECT_TRUE(picture.image.load(QString::fromStdString(path.string()), "PNG")) << path;
    for (int y = 0; y < picture.image.height(); ++y)
        for (int x = 0; x < picture.image.width(); ++x)
            picture.colours.insert(picture.image.pixel(x, y) | 0xff000000u);
    return picture;
}

// The name becomes both the file name and the end of the test's name, so it must be unique and
// hold only characters GoogleTest accepts there.
struct PngCase
{
    const char* name;
    charts::ChartKind kind;
    int width, height;
    std::vector<unsigned> mustShow; // colours the picture holds somewhere
};

class PngTest : public ::testing::TestWithParam<PngCase>
{};

TEST_P(PngTest, WritesAPictureOfTheSizeAskedWithItsColours)
{
    const PngCase& c = GetParam();
    const auto path = TempPng(std::string(c.name) + ".png");
    // With an older file gone, the picture loaded below can only come from the WritePng call that
    // follows. Removing a file that does not exist is no error.
    std::filesystem::remove(path);
    // An empty string means success and any other text is the error. A failure stops the test, as
    // there would be no picture to look at.
    ASSERT_EQ(charts::WritePng(c.kind, Walks(200, 1500), path.string(), c.width, c.height), "");
    const Picture picture = Load(path);
    EXPECT_EQ(picture.image.width(), c.width);
    EXPECT_EQ(picture.image.height(), c.height);
    // A plain sheet has one colour, and plain text without smoothing adds a second; a drawn chart
    // must have at least three.
    EXPECT_GT(picture.colours.size(), 2u) << "a blank picture";
    for (unsigned rgb : c.mustShow)
        EXPECT_TRUE(picture.has(rgb)) << std::hex << "no pixel of colour " << rgb;
}

INSTANTIATE_TEST_SUITE_P(
    Charts, PngTest,
    ::testing::Values(
        PngCase{"equity",
                charts::ChartKind::Equity,
                900,
                500,
                {charts::kOuterBandRgb, charts::kInnerBandRgb, charts::kMedianRgb}},
        PngCase{"drawdown", charts::ChartKind::Drawdown, 640, 400, {charts::kInnerBandRgb}},
        // The lowest cell is the scale's low end, the highest its high end.
        PngCase{"sweep", charts::ChartKind::Sweep, 700, 480, {charts::kHeatLowRgb, charts::kHeatHighRgb}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Png, WithoutDataStillAPictureAndABadPlaceIsTold)
{
    const auto empty = TempPng("empty.png");
    // Success is expected without any curve: missing data is not an error for the writer.
    EXPECT_EQ(charts::WritePng(charts::ChartKind::Equity, {}, empty.string(), 320, 200), "");
    EXPECT_EQ(Load(empty).image.size(), QSize(320, 200));

    const std::string nowhere = "/nonexistent-folder/x.png";
    EXPECT_NE(charts::WritePng(charts::ChartKind::Equity, Walks(3, 10), nowhere, 320, 200), "");
    // The missing folder must not be created on the way either.
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    // The place is the one just written to, so only the width of 0 can be the reason for the
    // refusal.
    EXPECT_NE(charts::WritePng(charts::ChartKind::Equity, Walks(3, 10), empty.string(), 0, 200), "");
}

// The charts' axes, read from the chart model (a picture only is made for the PNG files).
struct ChartModel : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // An application object for the chart items, as WritePng makes one.
        const auto path = TempPng("model.png");
        // The picture is not looked at. The call must come before the first MakeChart, because
        // chart items need a living Qt application object, and as suite set-up it also runs when a
        // filter picks a single test.
        ASSERT_EQ(charts::WritePng(charts::ChartKind::Equity, {}, path.string(), 32, 32), "");
    }
};

TEST_F(ChartModel, WithoutDataAChartHasItsTitleAndNoAxis)
{
    for (auto kind : {charts::ChartKind::Equity, charts::ChartKind::Drawdown, charts::ChartKind::Sweep}) {
        // The caller owns the chart, and deleting it deletes the axes attached to it.
        std::unique_ptr<QChart> chart(charts::MakeChart(kind, {}));
        EXPECT_TRUE(chart->title().contains(QStringLiteral("无数据"))) << chart->title().toStdString();
        EXPECT_TRUE(chart->axes().isEmpty()) << static_cast<int>(kind) << ": an axis with a scale of nothing";
    }
}

TEST_F(ChartModel, TheHeatScaleWritesItsValuesBesideTheBarNotOnIt)
{
    // Values from -50 to 49: the lower labels carry a minus sign.
    std::unique_ptr<QChart> chart(charts::MakeChart(charts::ChartKind::Sweep, Walks(3, 10)));
    const QColorAxis* bar = nullptr;
    const QValueAxis* labels = nullptr;
    // The vertical side can hold several axes, so the colour bar is found by its type and the
    // label axis by its object name. Both pointers belong to the chart and end with it.
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
        if (auto* colour = qobject_cast<QColorAxis*>(axis))
            bar = colour;
        else if (axis->objectName() == QString::fromLatin1(charts::kScaleLabelsAxis))
            labels = qobject_cast<QValueAxis*>(axis);
    }
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->labelsVisible()) << "the bar's own labels are drawn over its edge";
    ASSERT_TRUE(labels) << "no axis writes the scale's values";
    EXPECT_TRUE(labels->labelsVisible());
    EXPECT_EQ(labels->alignment(), Qt::AlignRight);
    EXPECT_DOUBLE_EQ(labels->min(), -50);
    EXPECT_DOUBLE_EQ(labels->max(), 49);
    // Equal ends and equal tick counts put each number level with the colour it stands for; if one
    // axis were rounded differently, the labels would name the wrong colours.
    EXPECT_DOUBLE_EQ(labels->min(), bar->min());
    EXPECT_DOUBLE_EQ(labels->max(), bar->max());
    EXPECT_EQ(labels->tickCount(), bar->tickCount());
}

TEST(FanBands, PercentilesPerDrawThinnedToTheChartWithTheLastDrawKept)
{
    // 101 seeds whose profit at draw d is seed × d: the percentile p is p × d.
    std::vector<std::vector<double>> equity(101, std::vector<double>(1000));
    // Between 101 values lie 100 ranks, so percentile p falls exactly on seed p with nothing to
    // interpolate. At draw 7, for example, p25 is 25 × 7 = 175.
    for (std::size_t seed = 0; seed < equity.size(); ++seed)
        for (std::size_t draw = 0; draw < 1000; ++draw)
            equity[seed][draw] = static_cast<double>(seed * draw);
    const auto fan = charts::FanBands(equity, 300);
    // The limit is 300 points plus one for the last draw. Taking each fourth draw, for instance,
    // gives 250 points from 0 to 996, and draw 999 makes 251.
    ASSERT_LE(fan.size(), 301u);
    ASSERT_GE(fan.size(), 250u);
    EXPECT_EQ(fan.front().draw, 0);
    EXPECT_EQ(fan.back().draw, 999);
    for (const auto& point : fan) {
        EXPECT_DOUBLE_EQ(point.p5, 5 * point.draw);
        EXPECT_DOUBLE_EQ(point.p25, 25 * point.draw);
        EXPECT_DOUBLE_EQ(point.p50, 50 * point.draw);
        EXPECT_DOUBLE_EQ(point.p95, 95 * point.draw);
    }
    // Between ranks the value is interpolated; a curve cut short bounds the fan.
    std::vector<double> four{40, 10, 30, 20};
    // In order the values are 10, 20, 30, 40. The middle rank is 0.5 × 3 = 1.5, halfway between 20
    // and 30. They are passed unsorted, so Percentile must do the ordering.
    EXPECT_DOUBLE_EQ(charts::Percentile(four, 50), 25);
    equity[3].resize(10);
    // One seed now has 10 draws and the others 1000. The fan ends where the shortest curve does,
    // and 10 points are too few to be thinned.
    EXPECT_EQ(charts::FanBands(equity, 300).size(), 10u);
}

TEST(Histogram, EveryValueInOneBinTheLargestInTheLast)
{
    const auto bins = charts::Histogram({0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, 5);
    ASSERT_EQ(bins.size(), 5u);
    std::vector<std::size_t> counts;
    for (const auto& bin : bins)
        counts.push_back(bin.count);
    // Bins of width 2 hold 0-1, 2-3, 4-5, 6-7 and 8-10. The largest value divides to 10 / 2 = 5,
    // one past the last index, so it has to be counted in bin 4.
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 2, 2, 2, 2}));
    EXPECT_DOUBLE_EQ(bins.back().to, 10);
    const auto alike = charts::Histogram({3, 3, 3}, 20);
    // Equal values span no range, so a bin width worked out from it would be 0. One bin holds them
    // all, although 20 were asked for.
    ASSERT_EQ(alike.size(), 1u);
    EXPECT_EQ(alike[0].count, 3u);
}

} // namespace
