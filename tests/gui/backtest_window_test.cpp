// The 回测 window under a display: the run and the store's fill go off the main thread while
// the main thread keeps its timers, the table and the three charts are filled from what the run
// gave, a fill shows its progress and time to go, and closing the window stops its job.

#include "gui_support.h"
#include "platform/backtest_qt/backtest_window.h"
#include "platform/backtest_qt/engine_run.h"
#include "support/sim_app.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::backtest_qt {
namespace {

using charts::ChartKind;
using namespace std::chrono_literals;

// Waits, with the main thread's events running, until `done` or `ms` have passed.
template <typename F> bool WaitFor(F done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// A run that takes its time: `steps` pieces of 10 ms, told as progress, ended early when told to.
struct SlowRun
{
    int steps = 30;
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> offMainThread{false};
    RunRequest asked;

    PrepareRun prepare(std::thread::id mainThread)
    {
        return [this, mainThread](const RunRequest& request) {
            asked = request;
            return PreparedRun{{}, [this, mainThread, request](const Progress& progress) {
                                   offMainThread = std::this_thread::get_id() != mainThread;
                                   RunOutput output;
                                   for (int i = 0; i < steps; ++i) {
                                       std::this_thread::sleep_for(10ms);
                                       if (!progress(i + 1, steps)) {
                                           sawCancel = true;
                                           output.error = QStringLiteral("cancelled");
                                           return output;
                                       }
                                   }
                                   output.summary = {{QStringLiteral("种子数"), QString::number(request.seeds)},
                                                     {QStringLiteral("盈利中位数"), QStringLiteral("12.50")}};
                                   for (int seed = 0; seed < request.seeds; ++seed) {
                                       std::vector<double> curve;
                                       for (int d = 0; d < 200; ++d)
                                           curve.push_back((seed - request.seeds / 2) * 0.05 * d);
                                       output.charts.equity.push_back(curve);
                                       output.charts.maxDrawdowns.push_back(seed * 1.5);
                                   }
                                   output.charts.sweep.rowLabels = {"1,2,4", "1,3,9"};
                                   output.charts.sweep.columnLabels = {"4", "5"};
                                   output.charts.sweep.values = {1, 2, 3, 4};
                                   return output;
                               }};
        };
    }
};

class BacktestWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { TESSALY_REQUIRE_DISPLAY(); }

    std::unique_ptr<BacktestWindow> open(PrepareRun run, PrepareFill fill = {})
    {
        auto window = std::make_unique<BacktestWindow>(QStringLiteral("越南河内一分彩"), std::move(run), std::move(fill),
                                                       QStringLiteral("1,2,4,8"), 5);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
};

TEST_F(BacktestWindowTest, RunsOffTheMainThreadWhileItsTimersTickThenFillsTableAndCharts)
{
    SlowRun run;
    auto window = open(run.prepare(std::this_thread::get_id()));
    window->seedsBox()->setValue(40);
    window->sweepBox()->setChecked(true);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(window->busy());
    EXPECT_EQ(window->runButton()->text(), QStringLiteral("停止"));
    EXPECT_FALSE(window->fillButton()->isEnabled()) << "one job at a time";
    EXPECT_TRUE(WaitFor([&] { return window->runProgress()->value() > 0; }));
    EXPECT_TRUE(WaitFor([&] { return !window->busy(); }));
    // 300 ms of work: a main thread held by it would have ticked once at most.
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(run.offMainThread);
    EXPECT_EQ(run.asked.seeds, 40);
    EXPECT_EQ(run.asked.sweepSequences, QStringList{QStringLiteral("1,2,4,8")});
    EXPECT_EQ(run.asked.sweepDigitCounts, (std::vector<int>{4, 5, 6}));

    QTableWidget* table = window->summaryTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("40"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("盈利中位数"));
    // The fan: two bands, the median and no single curves for 40 seeds; a bar per bin; a cell
    // per grid point and its value.
    const auto fan = window->chartView(ChartKind::Equity)->chart()->series();
    EXPECT_EQ(fan.size(), 3);
    EXPECT_EQ(std::count_if(fan.begin(), fan.end(), [](auto* s) { return qobject_cast<QAreaSeries*>(s); }), 2);
    EXPECT_EQ(window->chartView(ChartKind::Drawdown)->chart()->series().size(), 1);
    EXPECT_EQ(window->chartView(ChartKind::Sweep)->chart()->series().size(), 8); // 4 cells, 4 values
    EXPECT_EQ(window->runButton()->text(), QStringLiteral("开始回测"));
    EXPECT_TRUE(window->fillButton()->isEnabled());
}

TEST_F(BacktestWindowTest, ClosingTheWindowOrAStopPressStopsTheRun)
{
    SlowRun run;
    run.steps = 100000; // far longer than the test
    auto window = open(run.prepare(std::this_thread::get_id()));
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window->runProgress()->value() > 0; }));
    QElapsedTimer clock;
    clock.start();
    window->close();
    EXPECT_FALSE(window->busy());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(run.sawCancel);
    QTest::qWait(100); // the cancelled run's last word, if any, must not fill the table
    EXPECT_EQ(window->summaryTable()->rowCount(), 0);

    run.sawCancel = false;
    window->show();
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window->runProgress()->value() > 0; }));
    QTest::mouseClick(window->runButton(), Qt::LeftButton); // 停止
    EXPECT_FALSE(window->busy());
    EXPECT_TRUE(run.sawCancel);
    EXPECT_EQ(window->runButton()->text(), QStringLiteral("开始回测"));
}

TEST_F(BacktestWindowTest, AFillShowsItsProgressAndTimeToGoOverTheChosenRange)
{
    QDate askedFrom, askedTo;
    std::atomic<bool> release{false};
    PrepareFill fill = [&](QDate from, QDate to) -> FillJob {
        askedFrom = from, askedTo = to;
        return [&release](QDate, QDate, const Progress& progress) {
            for (int i = 0; i < 1000 && !release; ++i) {
                std::this_thread::sleep_for(5ms);
                if (!progress(std::min(i, 400), 1000))
                    return QString();
            }
            return QString();
        };
    };
    auto window = open({}, fill);
    window->fromEdit()->setDate(QDate(2026, 12, 1));
    window->toEdit()->setDate(QDate(2026, 12, 2));
    QTest::mouseClick(window->fillButton(), Qt::LeftButton);
    EXPECT_EQ(askedFrom, QDate(2026, 12, 1));
    EXPECT_EQ(askedTo, QDate(2026, 12, 2));
    ASSERT_TRUE(WaitFor([&] { return window->fillProgress()->value() >= 300; }));
    EXPECT_LE(window->fillProgress()->value(), 400);
    const auto eta = window->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(eta.begin(), eta.end(), [](QLabel* l) { return l->text().startsWith(QStringLiteral("剩余约")); }));
    EXPECT_FALSE(window->fromEdit()->isEnabled()) << "the range a fill works on stays as it is";
    release = true;
    ASSERT_TRUE(WaitFor([&] { return !window->busy(); }));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("开奖数据已补齐"));
    EXPECT_EQ(window->fillProgress()->value(), window->fillProgress()->maximum());

    // A range that ends before it starts is refused before any job.
    window->fromEdit()->setDate(QDate(2026, 12, 3));
    QTest::mouseClick(window->fillButton(), Qt::LeftButton);
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("开始日期晚于结束日期"));
}

} // namespace
} // namespace tessaly::platform::backtest_qt
