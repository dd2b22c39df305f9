#pragma once
// The stored draws a replay takes, for the 回测 window and zephrin-backtest alike: the history
// before a range and the range's own draws, each timed by its issue as the live program's issue
// clock times it.

#include "backtest/rules.h"
#include "base/datetime.h"
#include "drawstore/draw_store.h"
#include "window/catalogue.h"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <vector>

namespace tessaly::drawstore {

/// A stored draw as the replay takes it, timed by its issue: the time the service stored beside
/// it (a few seconds off the period's end, by its own clock) would move the pick's reseed and so
/// every seed's ledger. None for a row whose issue is none of the lottery's, or whose digits are
/// not five digits: something else wrote it.
[[nodiscard]] std::optional<backtest::Draw> ReplayDrawOf(const StoredDraw& stored,
                                                         const window::LotteryRow& lottery);

/// The draws of one replay, oldest first: the first `historyDraws` only fill the history the
/// statistics count; the rest are the range's.
struct ReplayDraws
{
    std::vector<backtest::Draw> draws;
    std::size_t historyDraws = 0;
    /// Stored rows left out because their issue or digits are no draw of this lottery.
    std::size_t oddRows = 0;
    /// The read was stopped before its end: the draws are none.
    bool stopped = false;
};

/// The lottery's stored draws from the first issue of `from` to the last of `to`, and up to
/// `history` stored draws before them. A stop request ends the read within a few thousand
/// draws, with none. A damaged store throws StoreError, as its reads do.
[[nodiscard]] ReplayDraws LoadReplayDraws(const DrawStore& store, const window::LotteryRow& lottery,
                                          const Date& from, const Date& to, std::size_t history,
                                          std::stop_token stop = {});

} // namespace tessaly::drawstore
