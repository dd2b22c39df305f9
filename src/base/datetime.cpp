#include "base/datetime.h"

#include <cstdio>
#include <string>

namespace tessaly {

// Howard Hinnant's days-from-civil algorithm.
std::int64_t DaysFromCivil(const Date& date)
{
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(date.month + (date.month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(date.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

Date AddDays(const Date& date, int days)
{
    return CivilFromDays(DaysFromCivil(date) + days);
}

std::int64_t ToEpochMs(const LocalDateTime& t)
{
    return (DaysFromCivil(t.date) * 86400 + t.secondsSinceMidnight()) * 1000 + t.millisecond;
}

LocalDateTime FromEpochMs(std::int64_t ms)
{
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    LocalDateTime t;
    t.date = CivilFromDays(days);
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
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
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", d.year, d.month, d.day);
    return FromAscii(buffer);
}

Text FormatDateTime(const LocalDateTime& t)
{
    return FormatShortDate(t.date) + u" " + FormatTimeOfDay(t);
}

} // namespace tessaly
