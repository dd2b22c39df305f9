#pragma once
// The 回测 window: the user's current lottery and settings replayed over the stored draws, for
// a date range and a number of seeds, with the summary table and the three charts; and the
// filling of the draw store from the draw service. Both jobs run on a thread of their own, so
// the main window's timers and the user keep going meanwhile; closing the window cancels them.
//
// The window knows the engine and the store only through the two jobs it is given: what a run
// computes is read from the main window on its own thread when the run starts (the settings as
// they are at that moment), and then goes on without it.

#include "platform/charts/chart_data.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tessaly::platform::backtest_qt {

/// What the user asked for in the window.
struct RunRequest
{
    QDate from;
    QDate to;
    int seeds = 100;
    /// After a stop rule ended the run: 0 ends the replay of that seed, N > 0 waits N periods
    /// and starts again.
    int restartAfterPeriods = 0;
    bool sweep = false;
    /// The sweep's grid: the stake sequences (as typed in the stake box) and the digit counts.
    QStringList sweepSequences;
    std::vector<int> sweepDigitCounts;
};

/// What a run gives back: the rows of the summary table and the charts' numbers.
struct RunOutput
{
    QString error; // empty when the run went through
    std::vector<std::pair<QString, QString>> summary;
    charts::ChartData charts;
};

/// Told from the job's thread: done out of total; returns false once the job is to stop.
using Progress = std::function<bool(double done, double total)>;

/// A run ready to go off the main thread, or why it cannot start.
struct PreparedRun
{
    QString error;
    std::function<RunOutput(const Progress&)> job;
};

/// Reads the live window and the request on the main thread and prepares the run.
using PrepareRun = std::function<PreparedRun(const RunRequest&)>;
/// Fills the store for the range it was prepared for from the draw service off the main thread:
/// empty text or what went wrong (a cancelled fill keeps what it stored, and the next fill goes
/// on from there).
using FillJob = std::function<QString(const Progress&)>;
/// Reads what a fill of the range needs on the main thread and gives the job.
using PrepareFill = std::function<FillJob(QDate from, QDate to)>;

class BacktestWindow final : public QDialog
{
public:
    /// `stakeSequence` and `digitCount` are the live settings, the sweep's starting grid.
    BacktestWindow(QString lotteryName, PrepareRun prepareRun, PrepareFill prepareFill,
                   const QString& stakeSequence = {}, int digitCount = 5, QWidget* parent = nullptr);
    ~BacktestWindow() override;

    // The controls, for the tests.
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QSpinBox* seedsBox() const { return seeds_; }
    QCheckBox* sweepBox() const { return sweep_; }
    QComboBox* afterStopBox() const { return afterStop_; }
    QSpinBox* restartPeriodsBox() const { return restartPeriods_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* fillButton() const { return fill_; }
    QProgressBar* runProgress() const { return runProgress_; }
    QProgressBar* fillProgress() const { return fillProgress_; }
    QLabel* statusLabel() const { return status_; }
    QTableWidget* summaryTable() const { return table_; }
    QChartView* chartView(charts::ChartKind kind) const;
    /// True while a run or a fill is on its thread.
    bool busy() const { return worker_.joinable(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startRun();
    void startFill();
    void start(std::function<void(const Progress&)> body, QProgressBar* bar, bool withEta);
    void finished();
    void cancelAndWait();
    void showOutput(const RunOutput& output);
    void setBusy(bool busy);
    RunRequest request() const;

    QString lottery_;
    PrepareRun prepareRun_;
    PrepareFill prepareFill_;

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QSpinBox* seeds_ = nullptr;
    QComboBox* afterStop_ = nullptr;
    QSpinBox* restartPeriods_ = nullptr;
    QCheckBox* sweep_ = nullptr;
    QLineEdit* sweepSequences_ = nullptr;
    QLineEdit* sweepCounts_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* fill_ = nullptr;
    QProgressBar* runProgress_ = nullptr;
    QProgressBar* fillProgress_ = nullptr;
    QLabel* eta_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    QChartView* equity_ = nullptr;
    QChartView* drawdown_ = nullptr;
    QChartView* sweepView_ = nullptr;

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    /// What the job that runs was started for: a second press of its button stops it.
    QPushButton* jobButton_ = nullptr;
    QString jobButtonCaption_;
};

} // namespace tessaly::platform::backtest_qt
