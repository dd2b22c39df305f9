#pragma once
// The issues of a lottery between two dates, named and timed by the live program's own issue
// clock, and the lottery named on a command line or in a file.

#include "base/datetime.h"
#include "window/catalogue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::drawstore {

struct IssueSlot
{
    std::string id;         ///< yyyymmdd-NNNN
    LocalDateTime drawTime; ///< period k is drawn k periods after the date's midnight
};

/// "2026-12-20" or "20261220"; none for anything else or a day that does not exist.
std::optional<Date> ParseDate(std::string_view text);

/// yyyymmdd-NNNN with an existing date and a period 1 .. periodsPerDay of the lottery.
std::optional<IssueSlot> ParseIssue(std::string_view text, const window::LotteryRow& lottery);
/// The same test without the slot: whether `text` names an issue of the lottery.
bool IsIssueOf(std::string_view text, const window::LotteryRow& lottery);

/// Every issue of the lottery from the first of `from` to the last of `to`, oldest first.
std::vector<IssueSlot> IssuesBetween(const Date& from, const Date& to, const window::LotteryRow& lottery);

/// "yyyy-mm-dd HH:MM:SS".
std::string FormatStoreTime(const LocalDateTime& time);

/// The lottery by catalogue index ("0" .. "11"), feed ("HN60", "/HN60.json") or name.
std::optional<std::size_t> FindLottery(std::string_view name);

} // namespace tessaly::drawstore
