/*
 * Turns calendar dates and local times into plain counts from 1970-01-01 and back, and formats
 * them as text. Arithmetic on dates and times goes through those counts: the value becomes one
 * number, is shifted, and is split into fields again, so month ends, leap years and midnight need
 * no cases of their own. No time zone or clock change enters into it; every day has 86400 seconds.
 */
#include "base/datetime.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace tessaly {

namespace {

std::chrono::sys_days ToSysDays(const Date& date)
{
    // A day past the end of its month counts on into the next one (31 February is 3 March),
    // however far: the day is added to the first of the month, since std::chrono::day itself
    // holds no more than 255.
    const std::chrono::sys_days first{std::chrono::year{date.year} /
                                      std::chrono::month{static_cast<unsigned>(date.month)} / 1};
    // The first already counts as day 1, hence the minus one. Day 0 gives the last day of the
    // month before, and in a leap year 31 February is 2 March.
    return first + std::chrono::days{date.day - 1};
}

Date FromSysDays(std::chrono::sys_days days)
{
    const std::chrono::year_month_day ymd{days};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

} // namespace

std::int64_t DaysFromCivil(const Date& date)
{
    return ToSysDays(date).time_since_epoch().count();
}

Date CivilFromDays(std::int64_t days)
{
    return FromSysDays(std::chrono::sys_days{std::chrono::days{days}});
}

Date AddDays(const Date& date, int days)
{
    // 28 February 2024 plus 2 days gives 1 March, through the leap day.
    return CivilFromDays(DaysFromCivil(date) + days);
}

std::int64_t ToEpochMs(const LocalDateTime& t)
{
    // The day count is 64-bit, so the products are too. 1970-01-02 00:00:01.500 gives 86401500.
    return (DaysFromCivil(t.date) * 86400 + t.secondsSinceMidnight()) * 1000 + t.millisecond;
}

LocalDateTime FromEpochMs(std::int64_t ms)
{
    const std::chrono::milliseconds since{ms};
    const auto day = std::chrono::floor<std::chrono::days>(since); // the day before for times before 1970
    // Because the day was floored, the rest is never negative: -1 ms is day -1 with 23:59:59.999
    // left over.
    const std::chrono::hh_mm_ss<std::chrono::milliseconds> rest{since - day};
    LocalDateTime t;
    t.date = FromSysDays(std::chrono::sys_days{day});
    t.hour = static_cast<int>(rest.hours().count());
    t.minute = static_cast<int>(rest.minutes().count());
    t.second = static_cast<int>(rest.seconds().count());
    t.millisecond = static_cast<int>(rest.subseconds().count());
    return t;
}

LocalDateTime AddSeconds(const LocalDateTime& time, std::int64_t seconds)
{
    return FromEpochMs(ToEpochMs(time) + seconds * 1000);
}

Text FormatTimeOfDay(const LocalDateTime& t)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", t.hour, t.minute, t.second);
    return FromAscii(buffer);
}

Text FormatShortDate(const Date& d)
{
    // Wide enough for a five-digit year with a sign; snprintf would cut a longer text rather than
    // write past the end.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", d.year, d.month, d.day);
    return FromAscii(buffer);
}

Text FormatDateTime(const LocalDateTime& t)
{
    return FormatShortDate(t.date) + u" " + FormatTimeOfDay(t);
}

} // namespace tessaly
