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
#include "platform/backtest_qt/job_threads.h"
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
#include <QEventLoop>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// A run that takes its time: `steps` pieces of `step`, told as progress, ended early when told
// to. A long step stands for work that looks at the stop only now and then.
struct SlowRun
{
    int steps = 30;
    std::chrono::milliseconds step = 10ms;
    QString label = QStringLiteral("12.50");
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> offMainThread{false};
    RunRequest asked;

    PrepareRun prepare(std::thread::id mainThread)
    {
        return [this, mainThread](const RunRequest& request) {
            asked = request;
            started = sawCancel = ended = false;
            return PreparedRun{{}, [this, mainThread, request](std::stop_token, const Progress& progress) {
                                   started = true;
                                   offMainThread = std::this_thread::get_id() != mainThread;
                                   RunOutput output = work(request, progress);
                                   ended = true;
                                   return output;
                               }};
        };
    }

    RunOutput work(const RunRequest& request, const Progress& progress)
    {
        RunOutput output;
        for (int i = 0; i < steps; ++i) {
            std::this_thread::sleep_for(step);
            if (!progress(i + 1, steps)) {
                sawCancel = true;
                output.summary = {{QStringLiteral("cancelled"), label}};
                return output;
            }
        }
        output.summary = {{QStringLiteral("种子数"), QString::number(request.seeds)},
                          {QStringLiteral("盈利中位数"), label}};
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
    }
};

// The jobs a test started have all ended (they may hold the test's locals).
bool JobsEnded()
{
    return WaitFor([] { return JobThreads::Program().running() == 0; });
}

// Every issue of lottery 0 from `from` to `to` stored at `path`, with digits of a fixed sequence.
::testing::AssertionResult StoreDraws(const std::filesystem::path& path, const Date& from, const Date& to)
{
    std::string error;
    auto store = drawstore::DrawStore::Open(path, error);
    if (!store)
        return ::testing::AssertionFailure() << error;
    std::vector<drawstore::StoredDraw> draws;
    const auto& row = window::LotteryCatalogue()[0];
    std::uint32_t x = 12345;
    for (const auto& slot : drawstore::IssuesBetween(from, to, row)) {
        std::string digits;
        for (int i = 0; i < 5; ++i) {
            x = x * 1103515245u + 12345u;
            digits += static_cast<char>('0' + (x >> 16) % 10);
        }
        draws.push_back(
            {ToUtf8(row.feed), slot.id, drawstore::FormatStoreTime(slot.drawTime), digits, "test"});
    }
    if (!store->put(draws, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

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

// Closing the window, or deleting it, asks the job to stop and goes on at once: the main
// thread's events run while the job is still on its way to the next look at the stop, and
// what it gives then goes nowhere.
TEST_F(BacktestWindowTest, ClosingTheWindowDoesNotWaitForItsJobWhichStopsOnItsOwn)
{
    SlowRun run;
    run.steps = 100000; // far longer than the test
    run.step = 300ms;   // the job looks at the stop three times a second
    auto window = open(run.prepare(std::this_thread::get_id()));
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return run.started.load(); }));

    int ticksWhileTheJobRuns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileTheJobRuns += run.ended ? 0 : 1; });
    timer.start(5);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->busy());
    EXPECT_FALSE(run.ended) << "the close waited for the job";
    window.reset(); // the window goes before its job ends
    EXPECT_TRUE(WaitFor([&] { return run.ended.load(); }));
    EXPECT_GE(ticksWhileTheJobRuns, 2) << "the main thread's timers ran while the job ended";
    EXPECT_TRUE(run.sawCancel);
    EXPECT_TRUE(JobsEnded());
}

// 停止 goes on at once too; a run started meanwhile is the window's, and the stopped one's late
// result, arriving while the new one runs, fills nothing.
TEST_F(BacktestWindowTest, AStopPressGoesOnAtOnceAndTheStoppedRunsLateResultIsDropped)
{
    SlowRun first;
    first.steps = 100000;
    first.step = 200ms;
    first.label = QStringLiteral("first");
    SlowRun second;
    second.steps = 60; // 600 ms: it ends well after the first one's last word
    second.label = QStringLiteral("second");
    bool secondRun = false;
    const auto mainThread = std::this_thread::get_id();
    PrepareRun prepareFirst = first.prepare(mainThread), prepareSecond = second.prepare(mainThread);
    auto window = open([&](const RunRequest& request) {
        return secondRun ? prepareSecond(request) : prepareFirst(request);
    });
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return first.started.load(); }));
    QTest::mouseClick(window->runButton(), Qt::LeftButton); // 停止
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(window->runButton()->text(), QStringLiteral("开始回测"));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("已取消"));
    EXPECT_FALSE(first.ended) << "the stop press waited for the job";

    secondRun = true;
    QTest::mouseClick(window->runButton(), Qt::LeftButton);
    ASSERT_TRUE(window->busy());
    ASSERT_TRUE(WaitFor([&] { return first.ended.load(); }));
    QTest::qWait(50); // the stopped run's last word is delivered, or dropped
    EXPECT_TRUE(first.sawCancel);
    EXPECT_TRUE(window->busy()) << "the stopped run's end ended the new one";
    EXPECT_EQ(window->summaryTable()->rowCount(), 0);
    EXPECT_EQ(window->runButton()->text(), QStringLiteral("停止"));

    ASSERT_TRUE(WaitFor([&] { return !window->busy(); }));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("回测完成"));
    ASSERT_EQ(window->summaryTable()->rowCount(), 2);
    EXPECT_EQ(window->summaryTable()->item(1, 1)->text(), QStringLiteral("second"));
    EXPECT_TRUE(JobsEnded());
}

TEST_F(BacktestWindowTest, AFillShowsItsProgressAndTimeToGoOverTheChosenRange)
{
    QDate askedFrom, askedTo;
    std::atomic<bool> release{false};
    PrepareFill fill = [&](QDate from, QDate to) -> FillJob {
        askedFrom = from, askedTo = to;
        return [&release](std::stop_token, const Progress& progress) {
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
    ASSERT_TRUE(StoreDraws(path, Date{2026, 12, 19}, Date{2026, 12, 21}));
    std::size_t loadedDraws = 0, loadedHistory = 0;
    LoadDraws load = [&](QDate from, QDate to, std::size_t history, std::stop_token stop) {
        auto d = app::LoadStoredDraws(path, 0, Date{from.year(), from.month(), from.day()},
                                      Date{to.year(), to.month(), to.day()}, history, stop);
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

// A year of a one-minute lottery in a store on disk, and the day before it (the history): made
// once for the tests that close the window in the middle of a run over it.
class YearStore
{
public:
    static constexpr Date kFrom{2025, 1, 1};
    static constexpr Date kTo{2025, 12, 31};

    static const std::filesystem::path& Path()
    {
        static const YearStore store;
        return store.path_;
    }

private:
    YearStore()
    {
        const auto dir =
            std::filesystem::temp_directory_path() / ("tessaly-backtest-year-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        path_ = dir / "draws.sqlite";
        EXPECT_TRUE(StoreDraws(path_, AddDays(kFrom, -1), kTo));
        dir_ = dir;
    }
    ~YearStore() { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

// Runs the main thread's event loop (without the 10 ms sleeps of QTest::qWait, which a stall
// measure would see) until `done` or `ms` have passed.
template <typename F> bool LoopUntil(F done, int ms)
{
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!done())
        loop.exec();
    return done();
}

// The main thread's longest wait between two events, from when it starts until it is read: a
// 1 ms timer that notes the largest gap between its ticks.
class Stall
{
public:
    Stall()
    {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        timer_.setTimerType(Qt::PreciseTimer);
        clock_.start();
        timer_.start(1);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// The window closed in the middle of a run over a year, as Zephrin opens it (the live rules, the
// store on disk, the real engine): during the store's load, then during the number sets' pass.
// Either ends early with no result, no seed replayed, and the main thread never waits for it.
TEST_F(BacktestWindowTest, ClosingDuringTheLoadOrTheNumberSetPassOfAYearEndsTheRunWithNoResult)
{
    auto world = std::make_unique<testing::CycleWorld>(LocalDateTime{Date{2026, 12, 22}, 9, 0, 20, 0});
    ASSERT_TRUE(world->start());
    const std::filesystem::path& path = YearStore::Path();

    enum class CloseIn
    {
        Load,
        Pass
    };
    for (const CloseIn phase : {CloseIn::Load, CloseIn::Pass}) {
        SCOPED_TRACE(phase == CloseIn::Load ? "closed during the load" : "closed during the pass");
        std::atomic<bool> loading{false}, loaded{false}, ended{false}, loadStopped{false};
        std::atomic<std::size_t> drawsLoaded{0}, seedsTold{0};
        LoadDraws load = [&](QDate from, QDate to, std::size_t history, std::stop_token stop) {
            loading = true;
            // For the pass, the load is left to finish: the stop comes once the draws are there.
            auto d = app::LoadStoredDraws(path, 0, Date{from.year(), from.month(), from.day()},
                                          Date{to.year(), to.month(), to.day()}, history,
                                          phase == CloseIn::Load ? stop : std::stop_token{});
            loadStopped = d.stopped;
            drawsLoaded = d.draws.size();
            loaded = true;
            return d;
        };
        PrepareRun engine = EngineRun(world->t.form, load);
        auto window = open([&](const RunRequest& request) {
            PreparedRun prepared = engine(request);
            auto job = std::move(prepared.job);
            prepared.job = [&, job](std::stop_token stop, const Progress& progress) {
                RunOutput output = job(stop, [&](double done, double total) {
                    ++seedsTold;
                    return progress(done, total);
                });
                ended = true;
                return output;
            };
            return prepared;
        });
        window->fromEdit()->setMaximumDate(QDate(2030, 1, 1));
        window->toEdit()->setMaximumDate(QDate(2030, 1, 1));
        window->fromEdit()->setDate(
            QDate(YearStore::kFrom.year, YearStore::kFrom.month, YearStore::kFrom.day));
        window->toEdit()->setDate(QDate(YearStore::kTo.year, YearStore::kTo.month, YearStore::kTo.day));
        window->seedsBox()->setValue(4);
        QTest::mouseClick(window->runButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return phase == CloseIn::Load ? loading.load() : loaded.load(); }, 60000));

        Stall stall;
        QElapsedTimer clock;
        clock.start();
        window->close();
        const qint64 closeMs = clock.elapsed();
        EXPECT_FALSE(window->isVisible());
        window.reset();
        ASSERT_TRUE(LoopUntil([&] { return ended.load(); }, 60000));
        const qint64 endedMs = clock.elapsed();
        LoopUntil([] { return false; }, 20);
        std::printf("[ stall ] %s: the close took %lld ms, the job ended %lld ms after it; the main "
                    "thread's longest stall %lld ms\n",
                    phase == CloseIn::Load ? "during the load" : "during the pass",
                    static_cast<long long>(closeMs), static_cast<long long>(endedMs),
                    static_cast<long long>(stall.longestMs()));
        if (phase == CloseIn::Load) {
            EXPECT_TRUE(loadStopped) << "the load ran to its end";
            EXPECT_EQ(drawsLoaded, 0u);
        } else {
            EXPECT_EQ(drawsLoaded, 1440u * 366);
        }
        EXPECT_EQ(seedsTold, 0u) << "seeds were replayed after the stop";
        EXPECT_TRUE(JobsEnded());
    }
}

TEST_F(BacktestWindowTest, AJobThatThrowsShowsItsErrorAndTheProgramGoesOn)
{
    PrepareRun run = [](const RunRequest&) {
        return PreparedRun{
            {}, [](std::stop_token, const Progress&) -> RunOutput { throw std::out_of_range("map::at"); }};
    };
    PrepareFill fill = [](QDate, QDate) -> FillJob {
        return [](std::stop_token, const Progress&) -> QString { throw std::runtime_error("disk gone"); };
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

// The program's end: the jobs still running are asked to stop and waited for, so none outlives
// what it reads; a job that ended is not counted.
TEST(JobThreads, TheirEndStopsAndWaitsForTheJobsStillRunning)
{
    std::atomic<bool> sawStop{false}, ended{false};
    {
        JobThreads threads;
        threads.start([](std::stop_token) {});
        threads.start([&](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            sawStop = true;
            std::this_thread::sleep_for(20ms); // still on its way out when the end comes
            ended = true;
        });
        EXPECT_TRUE(WaitFor([&] { return threads.running() == 1; }, 2000));
        EXPECT_FALSE(sawStop);
    }
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(ended);
}

// A store written before rows were checked may hold a row that is no issue of the lottery, one
// that sorts inside the range: it is left out and counted, and the run goes on.
TEST(LoadStoredDraws, LeavesOutAndCountsARowOfAnotherLotteryAndCallsABrokenRowDamage)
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
        " ('/HN60.json', '20261220-1441', '2026-12-21 00:01:00', '12345', 't'),"
        " ('/HN60.json', '20261220-0003', '2026-12-20 00:03:00', '54321', 't');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A well-formed issue past the lottery's last period of the day is no draw of it: read with a
    // range of two days, it is left out and counted.
    const auto loaded = app::LoadStoredDraws(path, 0, Date{2026, 12, 20}, Date{2026, 12, 21}, 10);
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.draws.size(), 2u);
    EXPECT_EQ(loaded.draws[0].issue, u"20261220-0001");
    EXPECT_EQ(loaded.draws[1].issue, u"20261220-0003");
    EXPECT_EQ(loaded.skippedRows, 1u);
    // A row no write of ours could make is damage: said so, and nothing replayed.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO draws VALUES ('/HN60.json', '20261220-0002', '2026-12-20 00:02:00',"
                           " '1234a', 't');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const auto damaged = app::LoadStoredDraws(path, 0, Date{2026, 12, 20}, Date{2026, 12, 20}, 10);
    EXPECT_TRUE(damaged.error.contains(QStringLiteral("damaged"))) << damaged.error.toStdString();
    EXPECT_TRUE(damaged.draws.empty());
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tessaly::platform::backtest_qt
