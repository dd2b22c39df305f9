// The 回测 window under a display: the run and the store's fill go off the main thread while
// the main thread keeps its timers, the table and the three charts are filled from what the run
// gave, a fill shows its progress and time to go, and closing the window stops its job.

// The program's model first: it is the program's own headers that the toolkit's must not bend.
#include "app/backtest_store.h"
#include "drawstore/draw_store.h"
#include "drawstore/issues.h"
#include "gui_support.h"
#include "platform/backtest_qt/backtest_window.h"
#include "platform/backtest_qt/engine_run.h"
#include "sim/cycle/cycle_world.h"
#include "support/sim_app.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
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
                                   output.summary = {
                                       {QStringLiteral("种子数"), QString::number(request.seeds)},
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
        auto window = std::make_unique<BacktestWindow>(QStringLiteral("越南河内一分彩"), std::move(run),
                                                       std::move(fill), QStringLiteral("1,2,4,8"), 5);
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
    EXPECT_EQ(std::count_if(fan.begin(), fan.end(), [](auto* s) { return qobject_cast<QAreaSeries*>(s); }),
              2);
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
        return [&release](const Progress& progress) {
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
    EXPECT_TRUE(std::any_of(eta.begin(), eta.end(),
                            [](QLabel* l) { return l->text().startsWith(QStringLiteral("剩余约")); }));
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

// 回测 in the main window opens one window, for the lottery selected; after a switch, the new one's.
TEST_F(BacktestWindowTest, TheButtonOpensOneWindowForTheSelectedLottery)
{
    auto t = std::make_unique<testing::SimApp>();
    t->selectLottery(0);
    QWidget main;
    main.show();
    app::BacktestOpener opener(t->app, &main, {});
    t->form.Cmdhuice.click();
    auto windows = main.findChildren<BacktestWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("回测 - 越南河内一分彩"));
    windows[0]->close();
    t->form.Cmdhuice.click();
    EXPECT_EQ(main.findChildren<BacktestWindow*>().size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());

    t->selectLottery(1);
    t->form.Cmdhuice.click();
    QTest::qWait(50);
    windows = main.findChildren<BacktestWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("回测 - 腾讯分分彩"));
    // Without a store the run says so instead of starting.
    QTest::mouseClick(windows[0]->runButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !windows[0]->busy(); }));
    EXPECT_FALSE(windows[0]->statusLabel()->text().isEmpty());
    EXPECT_NE(windows[0]->statusLabel()->text(), QStringLiteral("回测完成"));
}

// The window as Zephrin opens it: the rules from a live window, the draws from a store on disk,
// the real engine. Two days of a one-minute lottery, 30 seeds.
TEST_F(BacktestWindowTest, ReplaysStoredDrawsWithTheLiveSettingsOnTheEngine)
{
    // The program started on the sim platform, the user's stake plan typed in.
    // (On the heap: the world is too large for a thread's stack.)
    auto world = std::make_unique<testing::CycleWorld>(LocalDateTime{Date{2026, 12, 22}, 9, 0, 20, 0});
    ASSERT_TRUE(world->start());
    window::Form1& f = world->t.form;
    f.Tbts.setText(u"1,2,4,8,16");

    // The store: the day before the range (the history) and the two days, digits from the issue.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tessaly-backtest-gui-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto path = dir / "draws.sqlite";
    std::string error;
    {
        auto store = drawstore::DrawStore::Open(path, error);
        ASSERT_TRUE(store) << error;
        std::vector<drawstore::StoredDraw> draws;
        const auto& row = window::LotteryCatalogue()[0];
        std::uint32_t x = 12345;
        for (const auto& slot : drawstore::IssuesBetween(Date{2026, 12, 19}, Date{2026, 12, 21}, row)) {
            std::string digits;
            for (int i = 0; i < 5; ++i) {
                x = x * 1103515245u + 12345u;
                digits += static_cast<char>('0' + (x >> 16) % 10);
            }
            draws.push_back(
                {ToUtf8(row.feed), slot.id, drawstore::FormatStoreTime(slot.drawTime), digits, "test"});
        }
        ASSERT_TRUE(store->put(draws, error)) << error;
    }
    std::size_t loadedDraws = 0, loadedHistory = 0;
    LoadDraws load = [&](QDate from, QDate to, std::size_t history) {
        auto d = app::LoadStoredDraws(path, 0, Date{from.year(), from.month(), from.day()},
                                      Date{to.year(), to.month(), to.day()}, history);
        loadedDraws = d.draws.size(), loadedHistory = d.historyDraws;
        return d;
    };
    auto window = open(EngineRun(f, load));
    window->fromEdit()->setMaximumDate(QDate(2030, 1, 1));
    window->toEdit()->setMaximumDate(QDate(2030, 1, 1));
    window->fromEdit()->setDate(QDate(2026, 12, 20));
    window->toEdit()->setDate(QDate(2026, 12, 21));
    window->seedsBox()->setValue(30);
    window->sweepBox()->setChecked(true);
    // After a stop the seed waits ten periods and bets again: every seed runs to the range's end.
    window->afterStopBox()->setCurrentIndex(1);
    window->restartPeriodsBox()->setValue(10);
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->busy(); }, 120000));
    ASSERT_EQ(window->statusLabel()->text(), QStringLiteral("回测完成"));
    EXPECT_EQ(loadedHistory, 1440u) << "the day before the range fills the history";
    EXPECT_EQ(loadedDraws, 1440u * 3);

    QTableWidget* table = window->summaryTable();
    ASSERT_GE(table->rowCount(), 6);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("种子数"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("30"));
    // The sweep's three digit counts of the live sequence, each a row of the table.
    int sweepRows = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        sweepRows += table->item(r, 0)->text().startsWith(QStringLiteral("扫描")) ? 1 : 0;
    EXPECT_EQ(sweepRows, 3);

    // The fan over the two days' draws, the 30 seeds' drawdowns in the bars, one cell per grid point.
    QChart* fan = window->chartView(ChartKind::Equity)->chart();
    ASSERT_EQ(fan->series().size(), 3);
    auto* upper = qobject_cast<QAreaSeries*>(fan->series()[0])->upperSeries();
    ASSERT_GT(upper->count(), 100);
    EXPECT_GE(upper->at(upper->count() - 1).x(), 2800);
    auto* bars = qobject_cast<QBarSeries*>(window->chartView(ChartKind::Drawdown)->chart()->series()[0]);
    double seeds = 0;
    for (int i = 0; i < bars->barSets()[0]->count(); ++i)
        seeds += bars->barSets()[0]->at(i);
    EXPECT_EQ(seeds, 30);
    EXPECT_EQ(window->chartView(ChartKind::Sweep)->chart()->series().size(), 6);

    if (const char* shots = std::getenv("TESSALY_SCREENSHOT_DIR"))
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/backtest-window.png"));
    std::filesystem::remove_all(dir);
}

TEST_F(BacktestWindowTest, AJobThatThrowsShowsItsErrorAndTheProgramGoesOn)
{
    PrepareRun run = [](const RunRequest&) {
        return PreparedRun{{}, [](const Progress&) -> RunOutput { throw std::out_of_range("map::at"); }};
    };
    PrepareFill fill = [](QDate, QDate) -> FillJob {
        return [](const Progress&) -> QString { throw std::runtime_error("disk gone"); };
    };
    auto window = open(run, fill);
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->busy(); }));
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("map::at")))
        << window->statusLabel()->text().toStdString();
    QTest::mouseClick(window->fillButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->busy(); }));
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("disk gone")))
        << window->statusLabel()->text().toStdString();
}

// A store written before rows were checked may hold a row that is no issue of the lottery, one
// that sorts inside the range: it is left out and counted, and the run goes on.
TEST(LoadStoredDraws, LeavesOutAndCountsARowThatIsNoDraw)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("tessaly-odd-rows-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "draws.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE draws (feed TEXT NOT NULL, issue TEXT NOT NULL, draw_time TEXT NOT NULL,"
        " digits TEXT NOT NULL CHECK (length(digits) = 5), source TEXT NOT NULL,"
        " PRIMARY KEY (feed, issue)) WITHOUT ROWID;"
        "PRAGMA user_version = 1;"
        "INSERT INTO draws VALUES ('/HN60.json', '20261220-0001', '2026-12-20 00:01:00', '12345', 't'),"
        " ('/HN60.json', '20261220-0001x', '2026-12-20 00:01:30', '12345', 't'),"
        " ('/HN60.json', '20261220-0002', '2026-12-20 00:02:00', '1234a', 't'),"
        " ('/HN60.json', '20261220-0003', '2026-12-20 00:03:00', '54321', 't');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    const auto loaded = app::LoadStoredDraws(path, 0, Date{2026, 12, 20}, Date{2026, 12, 20}, 10);
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.draws.size(), 2u);
    EXPECT_EQ(loaded.draws[0].issue, u"20261220-0001");
    EXPECT_EQ(loaded.draws[1].issue, u"20261220-0003");
    EXPECT_EQ(loaded.skippedRows, 2u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tessaly::platform::backtest_qt
