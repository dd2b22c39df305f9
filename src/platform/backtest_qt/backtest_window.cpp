#include "platform/backtest_qt/backtest_window.h"

#include "platform/backtest_qt/job_threads.h"
#include "platform/charts/charts.h"

#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>

namespace tessaly::platform::backtest_qt {

namespace {

// The window has one size, like the main window: its places are designed for it.
constexpr int kWidth = 1180;
constexpr int kHeight = 760;
// The job tells its progress far more often than a bar can show it.
constexpr auto kProgressEvery = std::chrono::milliseconds(50);

QString Eta(double seconds)
{
    // Rounded to whole seconds first, so the seconds part never shows 60: 125.4 gives 2:05.
    // Minutes are not folded into hours, so 3725 seconds read 62:05.
    const auto total = static_cast<long long>(std::llround(seconds));
    return QStringLiteral("剩余约 %1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QChartView* NewChartView(QWidget* parent)
{
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(380, 300);
    return view;
}

void Show(QChartView& view, charts::ChartKind kind, const charts::ChartData& data)
{
    // setChart hands the previous chart back to the caller, so it is deleted here, after the view
    // has let go of it.
    QChart* old = view.chart();
    view.setChart(charts::MakeChart(kind, data)); // the view owns the new one
    delete old;
}

} // namespace

struct BacktestWindow::Receiver
{
    std::mutex mutex;
    BacktestWindow* window = nullptr;

    // Queues `what` for the window's thread while the window is there; a window that goes
    // meanwhile takes what was queued with it.
    void post(std::function<void()> what)
    {
        const std::lock_guard lock(mutex);
        if (window)
            QMetaObject::invokeMethod(window, std::move(what), Qt::QueuedConnection);
    }
};

BacktestWindow::BacktestWindow(QString lotteryName, PrepareRun prepareRun, PrepareFill prepareFill,
                               const QString& stakeSequence, int digitCount, QWidget* parent)
    : QDialog(parent), lottery_(std::move(lotteryName)), prepareRun_(std::move(prepareRun)),
      prepareFill_(std::move(prepareFill)), receiver_(std::make_shared<Receiver>())
{
    receiver_->window = this;
    setWindowTitle(QStringLiteral("回测 - %1").arg(lottery_));
    setFixedSize(kWidth, kHeight);
    setFont(QFont(charts::ChartFontFamily(), 9));
    setAttribute(Qt::WA_DeleteOnClose, false);

    const QDate yesterday = QDate::currentDate().addDays(-1);
    from_ = new QDateEdit(yesterday.addDays(-1), this);
    to_ = new QDateEdit(yesterday, this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumWidth(112);
        edit->setMaximumDate(QDate::currentDate());
    }
    seeds_ = new QSpinBox(this);
    seeds_->setRange(1, 10000);
    seeds_->setValue(100);
    seeds_->setToolTip(QStringLiteral("随机选号的种子个数, 每个种子一次完整回放"));
    afterStop_ = new QComboBox(this);
    afterStop_->addItems({QStringLiteral("止损/止盈后结束"), QStringLiteral("止损/止盈后等待")});
    restartPeriods_ = new QSpinBox(this);
    restartPeriods_->setRange(1, 10000);
    restartPeriods_->setValue(60);
    restartPeriods_->setSuffix(QStringLiteral(" 期后重新开始"));
    restartPeriods_->setEnabled(false);
    connect(afterStop_, &QComboBox::currentIndexChanged, this,
            [this](int index) { restartPeriods_->setEnabled(index == 1); });
    sweep_ = new QCheckBox(QStringLiteral("参数扫描"), this);
    sweep_->setToolTip(QStringLiteral("倍投序列 × 号码个数 × 预测周期, 每格一次回放"));
    // The sweep's grid starts at the live settings: their sequence, their digit count and its
    // neighbours.
    QStringList counts;
    for (int count = std::max(1, digitCount - 1); count <= std::min(9, digitCount + 1); ++count)
        counts << QString::number(count);
    sweepSequences_ =
        new QLineEdit(stakeSequence.isEmpty() ? QStringLiteral("1,2,4,8,16,32") : stakeSequence, this);
    sweepSequences_->setToolTip(QStringLiteral("扫描的倍投序列, 用 ; 隔开"));
    sweepSequences_->setMinimumWidth(160);
    sweepCounts_ = new QLineEdit(counts.join(QLatin1Char(',')), this);
    sweepCounts_->setToolTip(QStringLiteral("扫描的号码个数, 用 , 隔开"));
    sweepCounts_->setMaximumWidth(70);
    for (QLineEdit* edit : {sweepSequences_, sweepCounts_})
        edit->setEnabled(false);
    connect(sweep_, &QCheckBox::toggled, this, [this](bool on) {
        sweepSequences_->setEnabled(on);
        sweepCounts_->setEnabled(on);
    });
    run_ = new QPushButton(QStringLiteral("开始回测"), this);
    runProgress_ = new QProgressBar(this);
    runProgress_->setRange(0, 1000);
    runProgress_->setValue(0);

    fill_ = new QPushButton(QStringLiteral("下载开奖数据"), this);
    fill_->setToolTip(QStringLiteral("从开奖接口补齐所选日期的开奖号码, 可随时中断, 下次继续"));
    fillProgress_ = new QProgressBar(this);
    fillProgress_->setRange(0, 1000);
    fillProgress_->setValue(0);
    eta_ = new QLabel(this);
    eta_->setMinimumWidth(110);
    status_ = new QLabel(this);
    status_->setWordWrap(true);

    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("数值")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    equity_ = NewChartView(this);
    drawdown_ = NewChartView(this);
    sweepView_ = NewChartView(this);
    const charts::ChartData none;
    Show(*equity_, charts::ChartKind::Equity, none);
    Show(*drawdown_, charts::ChartKind::Drawdown, none);
    Show(*sweepView_, charts::ChartKind::Sweep, none);

    // Top: what to replay and the run; under it the store's filling; then the table and the
    // charts, the fan the widest.
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(new QLabel(QStringLiteral("彩种: %1").arg(lottery_), this));
    runRow->addSpacing(12);
    runRow->addWidget(new QLabel(QStringLiteral("从"), this));
    runRow->addWidget(from_);
    runRow->addWidget(new QLabel(QStringLiteral("到"), this));
    runRow->addWidget(to_);
    runRow->addSpacing(12);
    runRow->addWidget(new QLabel(QStringLiteral("种子数"), this));
    runRow->addWidget(seeds_);
    runRow->addWidget(afterStop_);
    runRow->addWidget(restartPeriods_);
    runRow->addWidget(run_);
    runRow->addWidget(runProgress_, 1);

    auto* sweepRow = new QHBoxLayout;
    sweepRow->addWidget(sweep_);
    sweepRow->addWidget(new QLabel(QStringLiteral("倍投序列"), this));
    sweepRow->addWidget(sweepSequences_, 2);
    sweepRow->addWidget(new QLabel(QStringLiteral("号码个数"), this));
    sweepRow->addWidget(sweepCounts_);
    sweepRow->addSpacing(24);

    auto* fillRow = sweepRow;
    fillRow->addWidget(fill_);
    fillRow->addWidget(fillProgress_, 1);
    fillRow->addWidget(eta_);
    fillRow->addWidget(status_, 2);

    auto* grid = new QGridLayout;
    grid->addWidget(table_, 0, 0);
    grid->addWidget(equity_, 0, 1, 1, 2);
    grid->addWidget(drawdown_, 1, 0, 1, 1);
    grid->addWidget(sweepView_, 1, 1, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(runRow);
    layout->addLayout(sweepRow);
    layout->addLayout(grid, 1);

    connect(run_, &QPushButton::clicked, this, [this] {
        if (busy() && jobButton_ == run_)
            return stopJob();
        startRun();
    });
    connect(fill_, &QPushButton::clicked, this, [this] {
        if (busy() && jobButton_ == fill_)
            return stopJob();
        startFill();
    });
}

BacktestWindow::~BacktestWindow()
{
    {
        const std::lock_guard lock(receiver_->mutex);
        receiver_->window = nullptr;
    }
    stop_.request_stop();
}

QChartView* BacktestWindow::chartView(charts::ChartKind kind) const
{
    switch (kind) {
    case charts::ChartKind::Equity:
        return equity_;
    case charts::ChartKind::Drawdown:
        return drawdown_;
    case charts::ChartKind::Sweep:
        return sweepView_;
    }
    // Reached only by a value outside the enumerators; it gives every path a result.
    return equity_;
}

RunRequest BacktestWindow::request() const
{
    RunRequest r;
    r.from = from_->date();
    r.to = to_->date();
    r.seeds = seeds_->value();
    // 0 stands for the first choice, ending at the stop. It cannot be mistaken for a waiting time,
    // since the spin box starts at 1.
    r.restartAfterPeriods = afterStop_->currentIndex() == 1 ? restartPeriods_->value() : 0;
    r.sweep = sweep_->isChecked();
    // Sequences contain commas themselves, hence the semicolon between them: "1,2,4; ;1,3" gives
    // "1,2,4" and "1,3".
    for (const QString& sequence : sweepSequences_->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!sequence.trimmed().isEmpty())
            r.sweepSequences << sequence.trimmed();
    }
    // Entries that are not numbers from 1 to 10 are dropped without a message: "4,x,12,5" gives 4
    // and 5.
    for (const QString& count : sweepCounts_->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = count.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= 10)
            r.sweepDigitCounts.push_back(n);
    }
    return r;
}

void BacktestWindow::startRun()
{
    if (busy() || !prepareRun_)
        return;
    const RunRequest r = request();
    if (r.from > r.to)
        return status_->setText(QStringLiteral("开始日期晚于结束日期"));
    // The settings are read here, on the main thread, as they are now.
    PreparedRun prepared = prepareRun_(r);
    if (!prepared.job)
        return status_->setText(prepared.error);
    jobButton_ = run_;
    start(
        [this, job = std::move(prepared.job)](std::stop_token stop, const Progress& progress,
                                              const Deliver& deliver) {
            // Nothing thrown on this thread may end the program: it becomes the run's error.
            auto output = std::make_shared<RunOutput>();
            try {
                *output = job(stop, progress);
            } catch (const std::exception& e) {
                output->error = QStringLiteral("回测失败: ") + QString::fromUtf8(e.what());
            } catch (...) {
                output->error = QStringLiteral("回测失败");
            }
            deliver([this, output] {
                finished();
                showOutput(*output);
            });
        },
        runProgress_, false);
}

void BacktestWindow::startFill()
{
    if (busy() || !prepareFill_)
        return;
    const QDate from = from_->date(), to = to_->date();
    if (from > to)
        return status_->setText(QStringLiteral("开始日期晚于结束日期"));
    FillJob job = prepareFill_(from, to);
    if (!job)
        return status_->setText(QStringLiteral("开奖数据库无法打开"));
    jobButton_ = fill_;
    start(
        [this, job = std::move(job)](std::stop_token stop, const Progress& progress, const Deliver& deliver) {
            auto error = std::make_shared<QString>();
            try {
                *error = job(stop, progress);
            } catch (const std::exception& e) {
                *error = QStringLiteral("下载失败: ") + QString::fromUtf8(e.what());
            } catch (...) {
                *error = QStringLiteral("下载失败");
            }
            deliver([this, error] {
                finished();
                status_->setText(error->isEmpty() ? QStringLiteral("开奖数据已补齐") : *error);
                if (error->isEmpty())
                    fillProgress_->setValue(fillProgress_->maximum());
            });
        },
        fillProgress_, true);
}

void BacktestWindow::start(std::function<void(std::stop_token, const Progress&, const Deliver&)> body,
                           QProgressBar* bar, bool withEta)
{
    bar->setValue(0);
    eta_->clear();
    status_->setText(QStringLiteral("运行中..."));
    const std::uint64_t job = ++lastJob_;
    job_ = job;
    setBusy(true);
    // What the job gives reaches the window only while it is still the window's job: a stopped
    // job's last word, arriving after a newer job started, is dropped.
    const Deliver deliver = [this, receiver = receiver_, job](const std::function<void()>& what) {
        receiver->post([this, job, what] {
            if (job_ == job)
                what();
        });
    };
    stop_ = JobThreads::Program().start(
        [this, body = std::move(body), deliver, bar, withEta](std::stop_token stop) {
            QElapsedTimer clock;
            clock.start();
            auto last = std::chrono::steady_clock::now() - kProgressEvery;
            const Progress progress = [&](double done, double total) {
                if (stop.stop_requested())
                    return false;
                const auto now = std::chrono::steady_clock::now();
                if (now - last < kProgressEvery || total <= 0)
                    return true;
                last = now;
                const double share = std::clamp(done / total, 0.0, 1.0);
                const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
                deliver([this, bar, share, elapsed, withEta] {
                    bar->setValue(static_cast<int>(std::lround(share * bar->maximum())));
                    if (withEta && share > 0.001)
                        eta_->setText(Eta(elapsed * (1 - share) / share));
                });
                return true;
            };
            body(stop, progress, deliver);
        });
}

void BacktestWindow::finished()
{
    job_ = 0;
    eta_->clear();
    setBusy(false);
}

void BacktestWindow::stopJob()
{
    if (!busy())
        return;
    const bool fill = jobButton_ == fill_;
    stop_.request_stop();
    finished();
    status_->setText(fill ? QStringLiteral("下载已中断, 下次从中断处继续") : QStringLiteral("已取消"));
}

void BacktestWindow::setBusy(bool busy)
{
    if (busy) {
        // The caption is kept so that the button can get its own text back once it no longer reads
        // as the stop button.
        jobButtonCaption_ = jobButton_->text();
        jobButton_->setText(QStringLiteral("停止"));
    } else if (jobButton_) {
        // Clearing jobButton_ makes a second setBusy(false) harmless, which happens when a
        // cancelled job's queued ending arrives.
        jobButton_->setText(jobButtonCaption_);
        jobButton_ = nullptr;
    }
    // One job at a time: the other button waits, and the range stays what the job runs on.
    for (QWidget* w : std::initializer_list<QWidget*>{run_, fill_})
        w->setEnabled(!busy || w == jobButton_);
    for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, seeds_, afterStop_, sweep_})
        w->setEnabled(!busy);
    // These fields depend on two things, so the end of a job must not simply enable them: the
    // sweep box has to be checked as well.
    sweepSequences_->setEnabled(!busy && sweep_->isChecked());
    sweepCounts_->setEnabled(!busy && sweep_->isChecked());
    restartPeriods_->setEnabled(!busy && afterStop_->currentIndex() == 1);
}

void BacktestWindow::showOutput(const RunOutput& output)
{
    // After a failed run the table and the charts keep what they showed before.
    if (!output.error.isEmpty()) {
        status_->setText(output.error);
        return;
    }
    status_->setText(QStringLiteral("回测完成"));
    runProgress_->setValue(runProgress_->maximum());
    // Surplus rows of a longer earlier summary go away here; the table owns the items set below
    // and deletes those they replace.
    table_->setRowCount(static_cast<int>(output.summary.size()));
    for (std::size_t i = 0; i < output.summary.size(); ++i) {
        table_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(output.summary[i].first));
        auto* value = new QTableWidgetItem(output.summary[i].second);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(static_cast<int>(i), 1, value);
    }
    // One set of chart data feeds all three views; the kind picks what each of them draws.
    Show(*equity_, charts::ChartKind::Equity, output.charts);
    Show(*drawdown_, charts::ChartKind::Drawdown, output.charts);
    Show(*sweepView_, charts::ChartKind::Sweep, output.charts);
}

void BacktestWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends its job: nothing runs on for a window no one sees, and the main
    // window does not wait for it to end.
    stopJob();
    QDialog::closeEvent(event);
}

} // namespace tessaly::platform::backtest_qt
