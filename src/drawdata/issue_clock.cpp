/*
 * Turns a local time and a lottery's period length into period numbers, issue identifiers and the
 * clock mark. The overloads taking a PeriodLength work from their arguments alone; those taking
 * the App read the form and the clock afresh, so two calls in a row can fall in different periods.
 * The latest and the running issue both build on PeriodsElapsed.
 */
#include "drawdata/issue_clock.h"

#include "window/app.h"

#include <cstdio>

namespace tessaly::drawdata {

PeriodLength PeriodLengthOf(const window::Form1& form)
{
    // Before the first lottery is selected the state holds zeros; the clock then counts as a
    // one-minute lottery rather than dividing by zero.
    PeriodLength length;
    if (form.periodMinutes > 0)
        length.periodMinutes = form.periodMinutes;
    // Divides by the length settled above, never by a zero from the form: 5 minutes gives 288
    // periods.
    length.periodsPerDay = form.periodsPerDay > 0 ? form.periodsPerDay : 1440 / length.periodMinutes;
    return length;
}

int PeriodsElapsed(const PeriodLength& length, const LocalDateTime& now)
{
    return now.secondsSinceMidnight() / (length.periodMinutes * 60);
}

Text IssueDatePart(const Date& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.year, date.month, date.day);
    return FromAscii(buffer);
}

Text IssueId(const Date& date, int period)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04d", period);
    return IssueDatePart(date) + u"-" + FromAscii(buffer);
}

std::optional<Text> LatestIssueId(const PeriodLength& length, const LocalDateTime& now, int back)
{
    const int n = PeriodsElapsed(length, now);
    // At 02:03:00 with one-minute periods n is 7380 / 60 = 123, so back 2 gives period 0121.
    // Nothing here bounds back; callers keep it below n.
    if (n != 0)
        return IssueId(now.date, n - back);
    if (back == 0)
        return IssueId(AddDays(now.date, -1), length.periodsPerDay);
    return std::nullopt;
}

Text RunningIssueId(const PeriodLength& length, const LocalDateTime& now)
{
    return IssueId(now.date, PeriodsElapsed(length, now) + 1);
}

int SecondsIntoPeriod(const PeriodLength& length, const LocalDateTime& now)
{
    return now.secondsSinceMidnight() % (length.periodMinutes * 60);
}

std::int64_t PeriodStartMs(const PeriodLength& length, const LocalDateTime& now)
{
    // The milliseconds go too, so every moment of a period gives the same start: 12:07:30.250 with
    // 5-minute periods loses 150250 ms and gives 12:05:00.000.
    return ToEpochMs(now) - (SecondsIntoPeriod(length, now) * 1000LL + now.millisecond);
}

Text PeriodClockMark(const PeriodLength& length, const LocalDateTime& now)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", (now.minute % 10) % length.periodMinutes, now.second);
    return FromAscii(buffer);
}

int PeriodsElapsed(window::App& app)
{
    return PeriodsElapsed(PeriodLengthOf(app.form), app.os.clock.now());
}

std::optional<Text> LatestIssueId(window::App& app, int back)
{
    return LatestIssueId(PeriodLengthOf(app.form), app.os.clock.now(), back);
}

Text RunningIssueId(window::App& app)
{
    return RunningIssueId(PeriodLengthOf(app.form), app.os.clock.now());
}

Text PeriodClockMark(window::App& app)
{
    return PeriodClockMark(PeriodLengthOf(app.form), app.os.clock.now());
}

} // namespace tessaly::drawdata
