#include "drawdata/issue_clock.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

// Minutes per period, then periods per day; the two multiply to the 1440 minutes of a day.
constexpr PeriodLength kOneMinute{1, 1440};
constexpr PeriodLength kFiveMinutes{5, 288};

LocalDateTime At(int year, int month, int day, int h, int m, int s)
{
    return {Date{year, month, day}, h, m, s, 0};
}

struct ClockCase
{
    const char* name;
    PeriodLength length;
    LocalDateTime now;
    int elapsed;
    const char16_t* latest;
    const char16_t* running;
    const char16_t* mark;
};

TEST(IssueClock, DerivesIssuesAndMarksFromTheLocalClock)
{
    // At 02:03:30 with one-minute periods, 2 × 60 + 3 = 123 periods are over, so 0123 is the
    // latest and 0124 runs. With none over, the latest is the last issue of the day before. The
    // mark counts up: 10:07:08 is 2:08 into a five-minute period.
    const ClockCase cases[] = {
        {"one-minute mid-morning", kOneMinute, At(2024, 3, 15, 2, 3, 30), 123, u"20240315-0123",
         u"20240315-0124", u"0:30"},
        {"one-minute first period", kOneMinute, At(2024, 3, 15, 0, 0, 40), 0, u"20240314-1440",
         u"20240315-0001", u"0:40"},
        {"one-minute last second", kOneMinute, At(2024, 3, 15, 23, 59, 59), 1439, u"20240315-1439",
         u"20240315-1440", u"0:59"},
        {"five-minute", kFiveMinutes, At(2024, 3, 15, 10, 7, 8), 121, u"20240315-0121", u"20240315-0122",
         u"2:08"},
        {"five-minute after midnight", kFiveMinutes, At(2024, 3, 15, 0, 3, 0), 0, u"20240314-0288",
         u"20240315-0001", u"3:00"},
        {"new year", kOneMinute, At(2025, 1, 1, 0, 0, 5), 0, u"20241231-1440", u"20250101-0001", u"0:05"},
        {"leap day", kFiveMinutes, At(2024, 3, 1, 0, 4, 59), 0, u"20240229-0288", u"20240301-0001", u"4:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PeriodsElapsed(c.length, c.now), c.elapsed);
        EXPECT_EQ(LatestIssueId(c.length, c.now, 0), Text(c.latest));
        EXPECT_EQ(RunningIssueId(c.length, c.now), c.running);
        EXPECT_EQ(PeriodClockMark(c.length, c.now), c.mark);
    }
}

TEST(IssueClock, CountsBackWithinTheDayOnly)
{
    EXPECT_EQ(LatestIssueId(kOneMinute, At(2024, 3, 15, 2, 3, 30), 5), Text(u"20240315-0118"));
    // No period of this day is over yet, so a step back finds no issue.
    EXPECT_FALSE(LatestIssueId(kOneMinute, At(2024, 3, 15, 0, 0, 40), 1));
    // Noon is 144 five-minute periods, and 144 - 29 = 115.
    EXPECT_EQ(LatestIssueId(kFiveMinutes, At(2024, 3, 15, 12, 0, 0), 29), Text(u"20240315-0115"));
}

TEST(IssueClock, KeepDigitsAndDatePart)
{
    EXPECT_EQ(KeepDigits(u"24-03-15"), u"240315");
    EXPECT_EQ(KeepDigits(u""), u"");
    EXPECT_EQ(KeepDigits(u"a1b2c3--"), u"123");
    EXPECT_EQ(KeepDigits(u"２"), u""); // a full-width digit is no ASCII digit
    EXPECT_EQ(IssueDatePart(Date{2099, 12, 31}), u"20991231");
    EXPECT_EQ(IssueId(Date{2024, 3, 15}, 7), u"20240315-0007");
    // Widths are minimums, zeros go after the sign: counted back past the day's start, or a
    // period number past four digits, the identifier reads as it always has.
    EXPECT_EQ(IssueId(Date{2024, 3, 15}, -4), u"20240315--004");
    EXPECT_EQ(IssueId(Date{2024, 3, 15}, 12345), u"20240315-12345");
    EXPECT_EQ(IssueId(Date{987, 1, 2}, 0), u"09870102-0000");
}

} // namespace
} // namespace tessaly::drawdata
