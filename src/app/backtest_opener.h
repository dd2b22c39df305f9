#pragma once
// The 回测 window opened from the main window, by its 回测 button (under 导出, beside the other
// tools of the coordinates frame, in sight at every window size) or by Ctrl+B. One window at
// a time; it replays the lottery selected when it was opened, with the settings the main window
// holds when a run starts.

#include "platform/backtest_qt/backtest_window.h"
#include "platform/backtest_qt/engine_run.h"
#include "window/app.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace tessaly::app {

/// The store's side of a window: its draws of one feed, and a fill of one feed from the service.
struct BacktestStore
{
    std::function<platform::backtest_qt::LoadDraws(const Text& feed)> loadDraws;
    std::function<platform::backtest_qt::PrepareFill(const Text& feed)> fill;
};

class BacktestOpener
{
public:
    BacktestOpener(window::App& app, QWidget* mainWindow, BacktestStore store);
    ~BacktestOpener();
    /// Shows the window (a new one when the lottery changed since the last was opened).
    void open();

private:
    window::App& app_;
    QWidget* mainWindow_;
    BacktestStore store_;
    QPointer<platform::backtest_qt::BacktestWindow> window_;
    Text feed_;
};

} // namespace tessaly::app
