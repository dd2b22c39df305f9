#include "platform/backtest_qt/engine_run.h"

#include "analysis/statistics.h"
#include "backtest/rules.h"
#include "platform/charts/from_engine.h"

#include <QStringList>
#include <algorithm>
#include <stop_token>

namespace tessaly::platform::backtest_qt {

namespace {

// The statistics never count more draws than this: the history before the range holds no more.
constexpr std::size_t kHistoryDraws = analysis::kMaxHistoryLines;
// The equity curve keeps about this many points per seed, whatever the range.
constexpr std::size_t kEquityPoints = 2000;

QString Yuan(double value)
{
    return QString::number(value, 'f', 2);
}

// Takes a fraction, not a percentage: 0.125 comes out as "12.5 %".
QString Share(double share)
{
    return QString::number(share * 100, 'f', 1) + QStringLiteral(" %");
}

QString Five(const backtest::Percentiles& p)
{
    return QStringList{Yuan(p.p5), Yuan(p.p25), Yuan(p.p50), Yuan(p.p75), Yuan(p.p95)}.join(
        QStringLiteral(" / "));
}

// The argument is an index into a seed's stop counters, which are ordered by the enum's values.
// Count and anything outside the enum give "?", so the result is never null.
const char16_t* StopName(std::size_t reason)
{
    switch (static_cast<backtest::StopReason>(reason)) {
    case backtest::StopReason::TwoRepeatsStakeBack:
        return u"同号两挂回首注";
    case backtest::StopReason::UpperLimit:
        return u"止盈";
    case backtest::StopReason::PlannedCount:
        return u"中后停投";
    case backtest::StopReason::LowerLimit:
        return u"止损";
    case backtest::StopReason::ThreeRepeats:
        return u"同号三挂";
    case backtest::StopReason::TwoTwoPattern:
        return u"二二挂";
    case backtest::StopReason::Count:
        break;
    }
    return u"?";
}

// The sweep's grid from the window's request, on top of the live rules.
backtest::SweepGrid GridOf(const RunRequest& request, const backtest::Rules& rules)
{
    backtest::SweepGrid grid;
    for (const QString& sequence : request.sweepSequences)
        grid.stakeSequences.push_back(sequence.trimmed().toStdU16String());
    for (int count : request.sweepDigitCounts)
        grid.digitCounts.push_back(static_cast<std::int16_t>(count));
    grid.refreshPeriods.push_back(rules.refreshPeriod);
    // The stop-loss box as the window set it follows each row's sequence; one the user typed over
    // stays in every row.
    grid.keepLowerLimit = backtest::LowerLimitTypedOver(rules);
    return grid;
}

} // namespace

std::vector<std::pair<QString, QString>> SummaryRows(std::span<const backtest::SeedResult> results,
                                                     std::span<const backtest::SweepRow> sweep)
{
    const backtest::Summary summary = backtest::Summarise(results);
    std::vector<std::pair<QString, QString>> rows;
    auto add = [&rows](const QString& name, const QString& value) { rows.emplace_back(name, value); };
    add(QStringLiteral("种子数"), QString::number(summary.seeds));
    add(QStringLiteral("盈利 5/25/50/75/95%"), Five(summary.profit));
    add(QStringLiteral("平均盈利"), Yuan(summary.meanProfit));
    add(QStringLiteral("最大回撤 5/25/50/75/95%"), Five(summary.drawdown));
    add(QStringLiteral("触及止损的种子"), Share(summary.stopLossShare));
    add(QStringLiteral("95%种子所需本金"), Yuan(summary.bankrollFor95));
    // The streak and the stage are the worst over all seeds, while run-outs and stops are summed
    // over them. A run-out count of 30 may therefore come from one seed or from thirty.
    std::int32_t longest = 0, stage = 0, runOuts = 0;
    std::array<std::int64_t, backtest::kStopReasonCount> stops{};
    for (const auto& r : results) {
        longest = std::max(longest, r.longestMissStreak);
        stage = std::max(stage, r.highestStage);
        runOuts += r.sequenceRunOuts;
        for (std::size_t i = 0; i < stops.size(); ++i)
            stops[i] += r.stops[i];
    }
    add(QStringLiteral("最长连挂"), QString::number(longest));
    // The highest stage is counted from 0 in the results and shown from 1, so a seed that never
    // left the first stake shows 1.
    add(QStringLiteral("最高倍投阶段"), QString::number(stage + 1));
    add(QStringLiteral("倍投序列用尽"), QString::number(runOuts));
    for (std::size_t i = 0; i < stops.size(); ++i)
        add(QStringLiteral("停投: ") + QString::fromStdU16String(StopName(i)), QString::number(stops[i]));
    // An empty sweep adds no rows, which is how a plain run shares this table.
    for (const auto& row : sweep) {
        add(QStringLiteral("扫描 %1 | %2个 | %3期")
                .arg(QString::fromStdU16String(row.stakeSequence))
                .arg(row.digitCount)
                .arg(row.refreshPeriod),
            QStringLiteral("中位 %1, 止损 %2")
                .arg(Yuan(row.summary.profit.p50), Share(row.summary.stopLossShare)));
    }
    return rows;
}

PrepareRun EngineRun(const window::Form1& form, LoadDraws load)
{
    return [&form, load = std::move(load)](const RunRequest& request) -> PreparedRun {
        backtest::AfterStop afterStop;
        if (request.restartAfterPeriods > 0) {
            afterStop.kind = backtest::AfterStop::Kind::Restart;
            afterStop.waitPeriods = request.restartAfterPeriods;
        }
        // The settings as the window holds them now; a change during the run is the next run's.
        backtest::RulesOrError rules = backtest::RulesFromForm(form, afterStop);
        if (!rules.rules)
            return {QString::fromStdU16String(rules.error), {}};
        return {QString(),
                [rules = *rules.rules, load, request](std::stop_token stop, const Progress& progress) {
                    RunOutput output;
                    const DrawsForRun draws = load(request.from, request.to, kHistoryDraws, stop);
                    if (draws.stopped || stop.stop_requested()) {
                        output.error = QStringLiteral("已取消");
                        return output;
                    }
                    if (!draws.error.isEmpty()) {
                        output.error = draws.error;
                        return output;
                    }
                    if (draws.draws.size() <= draws.historyDraws) {
                        output.error = QStringLiteral("所选日期没有已存的开奖数据, 请先下载开奖数据");
                        return output;
                    }
                    const std::size_t replayed = draws.draws.size() - draws.historyDraws;
                    backtest::RunOptions options;
                    options.replay.equityEvery = std::max<std::size_t>(1, replayed / kEquityPoints);
                    options.stop = stop;
                    const bool sweep = request.sweep && !request.sweepSequences.isEmpty() &&
                                       !request.sweepDigitCounts.empty();
                    const backtest::SweepGrid grid = GridOf(request, rules);
                    const double cells =
                        sweep ? static_cast<double>(grid.stakeSequences.size() * grid.digitCounts.size() *
                                                    grid.refreshPeriods.size())
                              : 0.0;
                    const auto seeds = backtest::SeedRange(1, static_cast<std::size_t>(request.seeds));
                    // The run, then the sweep: one bar over both, by seeds replayed.
                    const double all = static_cast<double>(seeds.size()) * (1 + cells);
                    double before = 0;
                    options.progress = [&](std::size_t done, std::size_t) {
                        progress(before + static_cast<double>(done), all);
                    };
                    const auto results =
                        backtest::ReplaySeeds(rules, draws.draws, draws.historyDraws, seeds, options);
                    std::vector<backtest::SweepRow> rows;
                    if (sweep && !stop.stop_requested()) {
                        before = static_cast<double>(seeds.size());
                        rows = backtest::Sweep(rules, grid, draws.draws, draws.historyDraws, seeds, options);
                    }
                    if (stop.stop_requested()) {
                        output.error = QStringLiteral("已取消");
                        return output;
                    }
                    output.summary = SummaryRows(results, rows);
                    if (draws.skippedRows > 0)
                        output.summary.emplace_back(QStringLiteral("跳过的异常记录"),
                                                    QString::number(draws.skippedRows));
                    output.charts = charts::FromEngine(results, rows);
                    return output;
                }};
    };
}

} // namespace tessaly::platform::backtest_qt
