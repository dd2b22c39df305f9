#include "drawdata/issue_clock.h"

#include "window/app.h"

#include <charconv>
#include <string_view>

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

namespace {

/// `value` as printf's "%0*d" writes it: at least `width` characters, zeros after any sign. The
/// cycle asks for issues and marks on every tick, so no format string is read each time.
void AppendPadded(Text& out, int value, std::size_t width)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    std::string_view text(digits, static_cast<std::size_t>(written.ptr - digits));
    if (value < 0) {
        out.push_back(u'-');
        text.remove_prefix(1);
        width = width > 0 ? width - 1 : 0;
    }
    for (std::size_t n = text.size(); n < width; ++n)
        out.push_back(u'0');
    for (const char c : text)
        out.push_back(static_cast<char16_t>(c));
}

} // namespace

int PeriodsElapsed(const PeriodLength& length, const LocalDateTime& now)
{
    return now.secondsSinceMidnight() / (length.periodMinutes * 60);
}

Text IssueDatePart(const Date& date)
{
    Text part;
    part.reserve(8);
    AppendPadded(part, date.year, 4);
    AppendPadded(part, date.month, 2);
    AppendPadded(part, date.day, 2);
    return part;
}

Text IssueId(const Date& date, int period)
{
    Text id = IssueDatePart(date);
    id.reserve(13);
    id.push_back(u'-');
    AppendPadded(id, period, 4);
    return id;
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
    Text mark;
    AppendPadded(mark, (now.minute % 10) % length.periodMinutes, 1);
    mark.push_back(u':');
    AppendPadded(mark, now.second, 2);
    return mark;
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
