// Calendar arithmetic of the local clock: day numbers, crossings of months, years and the
// epoch, and the texts of the records. The day numbers are those of Python's datetime.
#include "base/datetime.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

struct DayCase
{
    Date date;
    std::int64_t days;
};

TEST(Calendar, DayNumbersBothWays)
{
    const DayCase cases[] = {
        {{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
        {{2000, 3, 1}, 11017},  {{1900, 3, 1}, -25508},  {{2024, 2, 29}, 19782},
        {{2024, 3, 15}, 19797}, {{1600, 1, 1}, -135140}, {{2100, 12, 31}, 47846},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.date), c.days) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(CivilFromDays(c.days), c.date) << c.days;
    }
}

TEST(Calendar, ADayPastTheEndOfItsMonthCountsOnHoweverFar)
{
    EXPECT_EQ(DaysFromCivil(Date{2023, 2, 31}), DaysFromCivil(Date{2023, 3, 3}));
    EXPECT_EQ(DaysFromCivil(Date{2024, 1, 300}), 20022); // past std::chrono::day's 255
    EXPECT_EQ(DaysFromCivil(Date{2024, 3, 0}), DaysFromCivil(Date{2024, 2, 29}));
}

TEST(Calendar, AddDaysCrossesMonthsYearsAndLeapDays)
{
    EXPECT_EQ(AddDays(Date{1900, 2, 28}, 1), (Date{1900, 3, 1})); // 1900 has no 29 February
    EXPECT_EQ(AddDays(Date{2024, 2, 28}, 1), (Date{2024, 2, 29}));
    EXPECT_EQ(AddDays(Date{2023, 12, 31}, 60), (Date{2024, 2, 29}));
    EXPECT_EQ(AddDays(Date{2024, 3, 1}, -1), (Date{2024, 2, 29}));
    EXPECT_EQ(AddDays(Date{2024, 1, 1}, -1), (Date{2023, 12, 31}));
}

TEST(Calendar, EpochMillisecondsBothWays)
{
    const LocalDateTime noon{Date{2024, 3, 15}, 12, 34, 56, 789};
    EXPECT_EQ(ToEpochMs(noon), 1710506096789);
    EXPECT_EQ(FromEpochMs(1710506096789), noon);
    // Before the epoch a time still falls into its own day, not the next.
    const LocalDateTime lastMs{Date{1969, 12, 31}, 23, 59, 59, 999};
    EXPECT_EQ(ToEpochMs(lastMs), -1);
    EXPECT_EQ(FromEpochMs(-1), lastMs);
    EXPECT_EQ(AddSeconds(LocalDateTime{Date{2024, 2, 29}, 23, 59, 50, 0}, 15),
              (LocalDateTime{Date{2024, 3, 1}, 0, 0, 5, 0}));
    EXPECT_EQ(AddSeconds(LocalDateTime{Date{2024, 1, 1}, 0, 0, 5, 0}, -10),
              (LocalDateTime{Date{2023, 12, 31}, 23, 59, 55, 0}));
}

TEST(Calendar, RecordTexts)
{
    const LocalDateTime t{Date{2024, 3, 5}, 2, 3, 4, 0};
    EXPECT_EQ(FormatTimeOfDay(t), u"2:03:04");
    EXPECT_EQ(FormatShortDate(t.date), u"2024/3/5");
    EXPECT_EQ(FormatDateTime(t), u"2024/3/5 2:03:04");
}

} // namespace
} // namespace tessaly
