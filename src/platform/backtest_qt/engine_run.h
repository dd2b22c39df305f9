#pragma once
// The 回测 window's run on the backtest engine: the rules read from the main window when the
// run starts, the stored draws loaded and the seeds replayed on the job's thread, and what came
// out put into the summary table and the charts' numbers.

#include "backtest/engine.h"
#include "platform/backtest_qt/backtest_window.h"

#include <QDate>
#include <QString>
#include <functional>
#include <stop_token>
#include <vector>

namespace tessaly::window {
class Form1;
}

namespace tessaly::platform::backtest_qt {

/// The draws of a range for a run, oldest first: the first `historyDraws` only fill the history
/// the statistics count; the rest are replayed.
struct DrawsForRun
{
    std::vector<backtest::Draw> draws;
    std::size_t historyDraws = 0;
    QString error;
    /// Stored rows left out because their issue or digits are no draw of this lottery.
    std::size_t skippedRows = 0;
    /// The load was stopped before its end: the draws are none.
    bool stopped = false;
};

/// Loads, on the job's thread, the current lottery's stored draws from `from` to `to` and up to
/// `history` draws before them; a stop request ends the load early.
using LoadDraws = std::function<DrawsForRun(QDate from, QDate to, std::size_t history, std::stop_token stop)>;

/// Reads the rules from `form` (on the main thread, at the start of every run) and gives the job
/// that replays them over what `load` gives.
[[nodiscard]] PrepareRun EngineRun(const window::Form1& form, LoadDraws load);

/// The summary table of a run (and of its sweep, one row per grid point).
[[nodiscard]] std::vector<std::pair<QString, QString>>
SummaryRows(std::span<const backtest::SeedResult> results, std::span<const backtest::SweepRow> sweep);

} // namespace tessaly::platform::backtest_qt
