#pragma once
// Synthetic draws for the backtest tests and the benchmark: every issue of consecutive periods,
// from a given one on, with digits fixed by a function of the feed and the issue (by default
// the digits the scripted draw service publishes).

#include "backtest/rules.h"
#include "base/convert.h"
#include "base/datetime.h"
#include "drawdata/issue_clock.h"
#include "sim/cycle/cycle_world.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaly::testing {

/// `count` draws of consecutive periods, the first being period `firstPeriod` of `day`. A draw is
/// drawn at the end of its period: period n of a day ends n periods after its midnight.
inline std::vector<backtest::Draw> SyntheticDraws(
    const Text& feed, Date day, int firstPeriod, int periodMinutes, std::size_t count,
    const std::function<std::string(const Text&, const Text&)>& digitsOf = ScriptedDrawService::DefaultDigits)
{
    const int perDay = 1440 / periodMinutes;
    std::vector<backtest::Draw> draws;
    draws.reserve(count);
    std::int64_t midnight = ToEpochMs(LocalDateTime{day, 0, 0, 0, 0});
    int n = firstPeriod;
    for (std::size_t i = 0; i < count; ++i) {
        backtest::Draw d;
        d.issue = drawdata::IssueId(day, n);
        d.drawTime = FromEpochMs(midnight + std::int64_t{n} * periodMinutes * 60'000);
        const std::string digits = digitsOf(feed, d.issue);
        for (std::size_t k = 0; k < 5; ++k)
            d.digits[k] = static_cast<char16_t>(digits[k]);
        draws.push_back(std::move(d));
        if (++n > perDay) {
            n = 1;
            midnight += 86'400'000;
            day = FromEpochMs(midnight).date;
        }
    }
    return draws;
}

/// The history box's text of the newest `lines` draws before `end`, newest first, each line
/// "0756 40372 4 0 3 7 2" ended by CR LF.
inline Text HistoryText(const std::vector<backtest::Draw>& draws, std::size_t end, std::size_t lines)
{
    Text text;
    for (std::size_t k = 0; k < lines && k < end; ++k) {
        const backtest::Draw& d = draws[end - 1 - k];
        Text line = d.issue.substr(9, 4) + u" ";
        for (char16_t c : d.digits)
            line += c;
        for (char16_t c : d.digits) {
            line += u' ';
            line += c;
        }
        text += line;
        text += kCrLf;
    }
    return text;
}

} // namespace tessaly::testing
