#include "app/backtest_store.h"

#include "drawdata/issue_clock.h"
#include "drawstore/draw_store.h"
#include "drawstore/fill.h"
#include "drawstore/issues.h"
#include "drawstore/replay_draws.h"
#include "window/catalogue.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <optional>

namespace tessaly::app {

namespace bq = platform::backtest_qt;

namespace {

// An invalid QDate yields zero for year, month and day, and these pass through unchecked.
Date DateOf(QDate date)
{
    return Date{date.year(), date.month(), date.day()};
}

} // namespace

bq::DrawsForRun LoadStoredDraws(const std::filesystem::path& path, std::size_t lottery, const Date& from,
                                const Date& to, std::size_t history, std::stop_token stop)
{
    bq::DrawsForRun out;
    std::string error;
    const auto store = drawstore::DrawStore::Open(path, error);
    if (!store) {
        out.error = QStringLiteral("开奖数据库无法打开: ") + QString::fromStdString(error);
        return out;
    }
    drawstore::ReplayDraws read;
    try {
        read = drawstore::LoadReplayDraws(*store, window::LotteryCatalogue().at(lottery), from, to, history,
                                          std::move(stop));
    } catch (const drawstore::StoreError& damaged) {
        // A damaged store is said so and replays nothing: never a run over part of its draws.
        out.error = QString::fromStdString(damaged.what());
        return out;
    }
    out.draws = std::move(read.draws);
    out.historyDraws = read.historyDraws;
    out.skippedRows = read.oddRows;
    out.stopped = read.stopped;
    return out;
}

BacktestStore DiskBacktestStore(window::App& app, platform::curl::CurlOptions curl)
{
    BacktestStore store;
    store.loadDraws = [](const Text& feed) -> bq::LoadDraws {
        const auto lottery = drawstore::FindLottery(ToUtf8(feed));
        if (!lottery)
            return {};
        return [lottery = *lottery](QDate from, QDate to, std::size_t history, std::stop_token stop) {
            return LoadStoredDraws(drawstore::DefaultStorePath(), lottery, DateOf(from), DateOf(to), history,
                                   std::move(stop));
        };
    };
    store.fill = [&app, curl](const Text& feed) -> bq::PrepareFill {
        const auto lottery = drawstore::FindLottery(ToUtf8(feed));
        if (!lottery)
            return {};
        return [&app, curl, lottery = *lottery](QDate from, QDate to) -> bq::FillJob {
            // Read on the main thread when the fill starts: the range, the clock, the key and
            // the service's address.
            drawstore::FillOptions options;
            options.lottery = lottery;
            options.from = DateOf(from);
            options.to = DateOf(to);
            options.now = app.os.clock.now();
            options.baseUrl = ToUtf8(app.deploy.drawServiceBaseUrl);
            options.accessKey =
                ToUtf8(app.form.accessKey.empty() ? app.deploy.defaultAccessKey : app.form.accessKey);
            return [options, curl](std::stop_token stop, const bq::Progress& progress) mutable {
                std::string error;
                const auto opened = drawstore::DrawStore::Open(drawstore::DefaultStorePath(), error);
                if (!opened)
                    return QStringLiteral("开奖数据库无法打开: ") + QString::fromStdString(error);
                platform::curl::CurlHttp http(curl);
                // The fill looks at its own flag after each request; the window's stop sets it.
                std::atomic<bool> cancel{false};
                options.cancel = &cancel;
                const std::stop_callback onStop(stop, [&cancel] { cancel = true; });
                drawstore::RequestPacer pacer(options.requestsPerSecond);
                const drawstore::FillReport report = drawstore::FillFromService(
                    *opened, http, options, pacer, [&](const drawstore::FillProgress& p) {
                        if (!progress(static_cast<double>(p.done), static_cast<double>(p.total)))
                            cancel = true;
                    });
                if (!report.error.empty())
                    return QStringLiteral("开奖数据库写入失败: ") + QString::fromStdString(report.error);
                if (!report.failed.empty())
                    return QStringLiteral("已存 %1 期, %2 期未取到开奖号码")
                        .arg(report.stored + report.skipped)
                        .arg(report.failed.size());
                return QString();
            };
        };
    };
    return store;
}

} // namespace tessaly::app
