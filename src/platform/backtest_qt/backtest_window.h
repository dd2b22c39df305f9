#pragma once
// The 回测 window: the user's current lottery and settings replayed over the stored draws, for
// a date range and a number of seeds, with the summary table and the three charts; and the
// filling of the draw store from the draw service. Both jobs run on a thread of their own, so
// the main window's timers and the user keep going meanwhile; closing the window cancels them.
//
// The window knows the engine and the store only through the two jobs it is given: what a run
// computes is read from the main window on its own thread when the run starts (the settings as
// they are at that moment), and then goes on without it.
//
// Stopping a job (停止, or closing the window) asks it to stop and goes on at once: the job ends
// on its own thread, and what it gives then is dropped, whether the window is still there or a
// newer job runs in it.

#include "platform/charts/chart_data.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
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

/// A run ready to go off the main thread, or why it cannot start. The job looks at `stop` as it
/// goes (the user pressed 停止 or closed the window) and then ends early, giving no result.
struct PreparedRun
{
    QString error;
    std::function<RunOutput(std::stop_token stop, const Progress&)> job;
};

/// Reads the live window and the request on the main thread and prepares the run.
using PrepareRun = std::function<PreparedRun(const RunRequest&)>;
/// Fills the store for the range it was prepared for from the draw service off the main thread:
/// empty text or what went wrong (a cancelled fill keeps what it stored, and the next fill goes
/// on from there).
using FillJob = std::function<QString(std::stop_token stop, const Progress&)>;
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
    /// True while the window waits for a run or a fill (not for one it has stopped).
    bool busy() const { return job_ != 0; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startRun();
    void startFill();
    using Deliver = std::function<void(const std::function<void()>&)>;
    // Runs `body` on a job thread; `deliver` hands what it gives to the window on the main
    // thread, and drops it when the window has gone or the job is no longer the window's.
    void start(std::function<void(std::stop_token, const Progress&, const Deliver&)> body, QProgressBar* bar,
               bool withEta);
    void finished();
    void stopJob();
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

    /// The window as the job threads reach it: cleared when it goes.
    struct Receiver;
    std::shared_ptr<Receiver> receiver_;
    /// The job the window waits for (0: none), and what stops it.
    std::uint64_t job_ = 0;
    std::uint64_t lastJob_ = 0;
    std::stop_source stop_;
    /// What the job that runs was started for: a second press of its button stops it.
    QPushButton* jobButton_ = nullptr;
    QString jobButtonCaption_;
};

} // namespace tessaly::platform::backtest_qt
