#include "app/backtest_store.h"

#include "drawdata/issue_clock.h"
#include "drawstore/draw_store.h"
#include "drawstore/fill.h"
#include "drawstore/issues.h"
#include "window/catalogue.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <optional>

namespace tessaly::app {

namespace bq = platform::backtest_qt;

namespace {

Date DateOf(QDate date)
{
    return Date{date.year(), date.month(), date.day()};
}

} // namespace

bq::DrawsForRun LoadStoredDraws(const std::filesystem::path& path, std::size_t lottery, const Date& from,
                                const Date& to, std::size_t history, std::stop_token stop)
{
    // A year of a one-minute lottery is half a million draws: every step looks at the stop
    // between batches of this many.
    constexpr std::size_t kBetweenStopChecks = 4096;
    bq::DrawsForRun out;
    const auto stopped = [&out] {
        out = bq::DrawsForRun{};
        out.stopped = true;
        return out;
    };
    std::string error;
    const auto store = drawstore::DrawStore::Open(path, error);
    if (!store) {
        out.error = QStringLiteral("开奖数据库无法打开: ") + QString::fromStdString(error);
        return out;
    }
    const window::LotteryRow& row = window::LotteryCatalogue().at(lottery);
    const std::string feed = ToUtf8(row.feed);
    // Enough days before the range to hold `history` draws of this lottery.
    const int daysBack = static_cast<int>(history / static_cast<std::size_t>(row.periodsPerDay)) + 1;
    const Date firstBefore = AddDays(from, -daysBack), lastBefore = AddDays(from, -1);
    if (DaysFromCivil(from) > DaysFromCivil(to))
        return out;
    const auto firstIssue = [](const Date& day) { return ToUtf8(drawdata::IssueId(day, 1)); };
    const auto lastIssue = [&row](const Date& day) {
        return ToUtf8(drawdata::IssueId(day, row.periodsPerDay));
    };
    // A row whose issue is none of this lottery's (or whose digits are not five digits) was
    // written by something else: it is left out of the run and counted, never replayed.
    std::size_t oddRows = 0;
    auto usable = [&](const drawstore::StoredDraw& stored) -> std::optional<backtest::Draw> {
        // The issue read as the lottery's issue clock names it, which also gives its time.
        const std::optional<drawstore::IssueSlot> slot = drawstore::ParseIssue(stored.issue, row);
        if (!slot || stored.digits.size() != 5 ||
            !std::all_of(stored.digits.begin(), stored.digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            ++oddRows;
            return std::nullopt;
        }
        backtest::Draw draw;
        draw.issue = FromUtf8(stored.issue);
        draw.drawTime = slot->drawTime;
        for (std::size_t i = 0; i < 5; ++i)
            draw.digits[i] = static_cast<char16_t>(stored.digits[i]);
        return draw;
    };
    // The stored rows as draws; false when the stop came first.
    const auto take = [&](const std::vector<drawstore::StoredDraw>& rows, std::vector<backtest::Draw>& into) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i % kBetweenStopChecks == 0 && stop.stop_requested())
                return false;
            if (auto draw = usable(rows[i]))
                into.push_back(std::move(*draw));
        }
        return !stop.stop_requested();
    };
    if (history > 0) {
        std::vector<backtest::Draw> earlier;
        if (!take(store->range(feed, firstIssue(firstBefore), lastIssue(lastBefore), stop), earlier))
            return stopped();
        const std::size_t skip = earlier.size() > history ? earlier.size() - history : 0;
        out.draws.insert(out.draws.end(),
                         std::make_move_iterator(earlier.begin() + static_cast<std::ptrdiff_t>(skip)),
                         std::make_move_iterator(earlier.end()));
    }
    out.historyDraws = out.draws.size();
    if (!take(store->range(feed, firstIssue(from), lastIssue(to), stop), out.draws))
        return stopped();
    out.skippedRows = oddRows;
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
