/*
 * Checks how a span of dates becomes a list of issues with ids and draw times, and how dates,
 * issue ids and lottery names given as text are read or refused. The catalogue supplies the
 * period, which fixes how many issues a day has and so which numbers are valid.
 */
#include "drawstore/issues.h"

#include <gtest/gtest.h>

namespace tessaly::drawstore {
namespace {

TEST(StoreIssues, TwoDaysOfEachPeriodLengthRunOnePeriodApartAcrossMidnight)
{
    const auto& catalogue = window::LotteryCatalogue();
    struct Case
    {
        std::size_t lottery;
        std::size_t count;
        const char* last;
        const char* firstOfSecondDay;
        const char* drawOfLastOfFirstDay;
    };
    // A one-minute period gives 1440 issues a day, 2880 for both days; five minutes give 288 and
    // 576. Both end dates are included.
    for (const Case& c : {Case{0, 2880, "20261221-1440", "20261221-0001", "2026-12-21 00:00:00"},
                          Case{2, 576, "20261221-0288", "20261221-0001", "2026-12-21 00:00:00"}}) {
        const auto slots = IssuesBetween(Date{2026, 12, 20}, Date{2026, 12, 21}, catalogue[c.lottery]);
        ASSERT_EQ(slots.size(), c.count);
        EXPECT_EQ(slots.front().id, "20261220-0001");
        EXPECT_EQ(slots.back().id, c.last);
        // The middle slot opens the second day; the one before it belongs to the first day but is
        // drawn at 00:00:00 of the second.
        EXPECT_EQ(slots[c.count / 2].id, c.firstOfSecondDay);
        EXPECT_EQ(FormatStoreTime(slots[c.count / 2 - 1].drawTime), c.drawOfLastOfFirstDay);
        for (std::size_t i = 1; i < slots.size(); ++i) {
            // Comparing ids as text works because date and number are zero-padded.
            ASSERT_LT(slots[i - 1].id, slots[i].id) << "issues sort as they follow each other";
            ASSERT_EQ(ToEpochMs(slots[i].drawTime) - ToEpochMs(slots[i - 1].drawTime),
                      catalogue[c.lottery].periodMinutes * 60'000);
        }
    }
}

TEST(StoreIssues, DatesIssuesAndLotteryNames)
{
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(ParseDate("2024-02-29"), (Date{2024, 2, 29}));
    EXPECT_EQ(ParseDate("20240229"), (Date{2024, 2, 29}));
    for (const char* bad :
         {"2023-02-29", "2024-13-01", "2024-1-01", "24-01-01", "", "2024-01-0x", "2024/01/01"})
        EXPECT_FALSE(ParseDate(bad)) << bad;
    const auto& hn60 = window::LotteryCatalogue()[0];
    EXPECT_TRUE(ParseIssue("20240315-1440", hn60));
    // Number 0, one past the day's 1440, a wrong separator, too few digits, and a date that does
    // not exist.
    for (const char* bad :
         {"20240315-0000", "20240315-1441", "20240315_0001", "20240315-01", "20240231-0001"})
        EXPECT_FALSE(ParseIssue(bad, hn60)) << bad;
    // An index, a name, a feed path and a Chinese name all find a lottery; the prefix "HN" does
    // not.
    EXPECT_EQ(FindLottery("2"), 2u);
    EXPECT_EQ(FindLottery("HN300"), 2u);
    EXPECT_EQ(FindLottery("/YN300.json"), 9u);
    EXPECT_EQ(FindLottery("腾讯分分彩"), 1u);
    EXPECT_FALSE(FindLottery("12"));
    EXPECT_FALSE(FindLottery("HN"));
}

} // namespace
} // namespace tessaly::drawstore
