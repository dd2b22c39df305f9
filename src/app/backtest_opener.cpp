#include "app/backtest_opener.h"

#include "base/convert.h"
#include "platform/qt/qt_convert.h"

#include <QShortcut>

namespace tessaly::app {

namespace bq = platform::backtest_qt;

BacktestOpener::BacktestOpener(window::App& app, QWidget* mainWindow, BacktestStore store)
    : app_(app), mainWindow_(mainWindow), store_(std::move(store))
{
    app_.form.Cmdhuice.onClick = [this] { open(); };
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), mainWindow_);
    QObject::connect(shortcut, &QShortcut::activated, [this] { open(); });
}

BacktestOpener::~BacktestOpener()
{
    delete window_.data(); // asks a job that still runs to stop; it reads nothing of the model
}

void BacktestOpener::open()
{
    window::Form1& form = app_.form;
    if (window_ && feed_ != form.feedName) {
        delete window_.data(); // the lottery changed: the old window's range and store are another's
    }
    if (!window_) {
        feed_ = form.feedName;
        const Text feed = feed_;
        bq::LoadDraws load = store_.loadDraws ? store_.loadDraws(feed) : bq::LoadDraws{};
        bq::PrepareRun engine = bq::EngineRun(
            form, load ? load : [](QDate, QDate, std::size_t, std::stop_token) {
                return bq::DrawsForRun{{}, 0, QStringLiteral("开奖数据库不可用")};
            });
        // A run prepared after a lottery switch would replay the new lottery's rules over the
        // old one's draws: the window says so instead.
        bq::PrepareRun run = [&form, feed, engine](const bq::RunRequest& request) {
            if (form.feedName != feed)
                return bq::PreparedRun{QStringLiteral("彩种已切换, 请关闭后重新打开回测窗口"), {}};
            return engine(request);
        };
        window_ = new bq::BacktestWindow(platform::qt::ToQString(form.Frame1.caption()), std::move(run),
                                         store_.fill ? store_.fill(feed) : bq::PrepareFill{},
                                         platform::qt::ToQString(form.Tbts.text()),
                                         ToInt16(form.Text6.text()).value_or(5), mainWindow_);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tessaly::app
