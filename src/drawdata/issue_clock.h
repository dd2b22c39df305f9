#pragma once
// Issue identifiers and the period clock mark, derived from the local clock alone: period k of
// a day is drawn k × periodMinutes after local midnight, and the last period of a day is drawn
// at the following midnight but still carries that day's date. Nothing here is stored; each
// caller computes what it needs at the moment of the call.

#include "base/datetime.h"
#include "base/text.h"

#include <cstdint>
#include <optional>

namespace tessaly::window {
class Form1;
struct App;
} // namespace tessaly::window

namespace tessaly::drawdata {

/// The lottery timing the clock rules need (from the window state).
struct PeriodLength
{
    int periodMinutes = 1;
    int periodsPerDay = 1440;
};
PeriodLength PeriodLengthOf(const window::Form1& form);

/// Whole periods completed since local midnight: 0 in the first period of the day,
/// periodsPerDay - 1 in the last.
[[nodiscard]] int PeriodsElapsed(const PeriodLength& length, const LocalDateTime& now);

/// yyyymmdd of the date. Years outside 2000 .. 2099 are written with their full four digits
/// too, so the identifier stays 13 characters and unambiguous.
[[nodiscard]] Text IssueDatePart(const Date& date);

/// Date part, "-", and the period number with four digits.
[[nodiscard]] Text IssueId(const Date& date, int period);

/// The issue drawn `back` periods before the latest drawn one. Right after midnight
/// (no period completed today) back 0 is yesterday's last issue and any other back has none.
[[nodiscard]] std::optional<Text> LatestIssueId(const PeriodLength& length, const LocalDateTime& now,
                                                int back);

/// The issue being drawn now: today's period PeriodsElapsed + 1 ("0001" right after midnight).
[[nodiscard]] Text RunningIssueId(const PeriodLength& length, const LocalDateTime& now);

/// The whole seconds since the running period began (0 .. periodMinutes × 60 − 1).
[[nodiscard]] int SecondsIntoPeriod(const PeriodLength& length, const LocalDateTime& now);

/// When the running period began, in milliseconds since the epoch.
[[nodiscard]] std::int64_t PeriodStartMs(const PeriodLength& length, const LocalDateTime& now);

/// M:SS, the minute within the running period and the seconds ("0:30", "2:08").
[[nodiscard]] Text PeriodClockMark(const PeriodLength& length, const LocalDateTime& now);

/// The same, on the window's lottery and the clock seam.
[[nodiscard]] int PeriodsElapsed(window::App& app);
[[nodiscard]] std::optional<Text> LatestIssueId(window::App& app, int back);
[[nodiscard]] Text RunningIssueId(window::App& app);
[[nodiscard]] Text PeriodClockMark(window::App& app);

} // namespace tessaly::drawdata
