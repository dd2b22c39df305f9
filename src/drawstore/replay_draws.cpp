#include "drawstore/replay_draws.h"

#include "base/text.h"
#include "drawdata/issue_clock.h"
#include "drawstore/issues.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace tessaly::drawstore {

std::optional<backtest::Draw> ReplayDrawOf(const StoredDraw& stored, const window::LotteryRow& lottery)
{
    const std::optional<IssueSlot> slot = ParseIssue(stored.issue, lottery);
    if (!slot || stored.digits.size() != 5 ||
        !std::all_of(stored.digits.begin(), stored.digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    backtest::Draw draw;
    draw.issue = FromUtf8(stored.issue);
    draw.drawTime = slot->drawTime;
    for (std::size_t i = 0; i < 5; ++i)
        draw.digits[i] = static_cast<char16_t>(stored.digits[i]);
    return draw;
}

ReplayDraws LoadReplayDraws(const DrawStore& store, const window::LotteryRow& lottery, const Date& from,
                            const Date& to, std::size_t history, std::stop_token stop)
{
    // A year of a one-minute lottery is half a million draws: every step looks at the stop
    // between batches of this many.
    constexpr std::size_t kBetweenStopChecks = 4096;
    ReplayDraws out;
    if (DaysFromCivil(from) > DaysFromCivil(to))
        return out;
    const std::string feed = ToUtf8(lottery.feed);
    const auto firstIssue = [](const Date& day) { return ToUtf8(drawdata::IssueId(day, 1)); };
    const auto lastIssue = [&lottery](const Date& day) {
        return ToUtf8(drawdata::IssueId(day, lottery.periodsPerDay));
    };
    // The stored rows as draws; false when the stop came first.
    const auto take = [&](const std::vector<StoredDraw>& rows, std::vector<backtest::Draw>& into) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i % kBetweenStopChecks == 0 && stop.stop_requested())
                return false;
            if (std::optional<backtest::Draw> draw = ReplayDrawOf(rows[i], lottery))
                into.push_back(std::move(*draw));
            else
                ++out.oddRows;
        }
        return !stop.stop_requested();
    };
    const auto stopped = [] {
        ReplayDraws none;
        none.stopped = true;
        return none;
    };
    if (history > 0) {
        // Enough days before the range to hold `history` draws of this lottery.
        const int daysBack = static_cast<int>(history / static_cast<std::size_t>(lottery.periodsPerDay)) + 1;
        std::vector<backtest::Draw> earlier;
        if (!take(store.range(feed, firstIssue(AddDays(from, -daysBack)), lastIssue(AddDays(from, -1)), stop),
                  earlier))
            return stopped();
        const std::size_t skip = earlier.size() > history ? earlier.size() - history : 0;
        out.draws.insert(out.draws.end(),
                         std::make_move_iterator(earlier.begin() + static_cast<std::ptrdiff_t>(skip)),
                         std::make_move_iterator(earlier.end()));
    }
    out.historyDraws = out.draws.size();
    if (!take(store.range(feed, firstIssue(from), lastIssue(to), stop), out.draws))
        return stopped();
    return out;
}

} // namespace tessaly::drawstore
