#pragma once
// Local calendar time, as the program reads it from the clock seam.

#include "base/text.h"

#include <cstdint>

namespace tessaly {

struct Date
{
    int year = 2000;
    int month = 1; // 1 .. 12
    int day = 1;   // 1 .. 31
    friend bool operator==(const Date&, const Date&) = default;
};

struct LocalDateTime
{
    Date date;
    int hour = 0;        // 0 .. 23
    int minute = 0;      // 0 .. 59
    int second = 0;      // 0 .. 59
    int millisecond = 0; // 0 .. 999
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

    int secondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
};

/// Days since 1970-01-01 of a proleptic Gregorian date, and back, for the years of
/// std::chrono::year (-32767 .. 32767); a day past the end of its month counts on.
[[nodiscard]] std::int64_t DaysFromCivil(const Date& date);
[[nodiscard]] Date CivilFromDays(std::int64_t days);

[[nodiscard]] Date AddDays(const Date& date, int days);
/// The time `seconds` later (or earlier, when negative), crossing days as needed.
[[nodiscard]] LocalDateTime AddSeconds(const LocalDateTime& time, std::int64_t seconds);
/// Milliseconds since 1970-01-01 00:00:00.000 of this local time (for virtual-time arithmetic).
[[nodiscard]] std::int64_t ToEpochMs(const LocalDateTime& time);
[[nodiscard]] LocalDateTime FromEpochMs(std::int64_t ms);

/// The time of day in the system's time form, H:MM:SS ("2:03:30").
[[nodiscard]] Text FormatTimeOfDay(const LocalDateTime& time);
/// The date in the system's short date form, yyyy/m/d ("2024/3/15").
[[nodiscard]] Text FormatShortDate(const Date& date);
/// Date and time together, "2024/3/15 2:03:30".
[[nodiscard]] Text FormatDateTime(const LocalDateTime& time);

} // namespace tessaly
