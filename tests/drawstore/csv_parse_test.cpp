#include "drawstore/csv_import.h"

#include <gtest/gtest.h>

namespace tessaly::drawstore {
namespace {

// The reference points into the catalogue, and the tests rely on the position: entry 0 has 1440
// periods a day, entry 2 has 288.
const window::LotteryRow& OneMinute()
{
    return window::LotteryCatalogue()[0];
}
const window::LotteryRow& FiveMinute()
{
    return window::LotteryCatalogue()[2];
}

TEST(DrawCsv, AcceptsEachDigitFormAndTimesTheIssueByItsPeriod)
{
    // The sample mixes CRLF and LF endings and writes the digits joined, quoted, split over
    // columns and spaced. The header, the blank line and the # line must give neither a draw nor a
    // problem.
    const CsvDraws got = ParseDrawCsv("issue,digits\r\n"
                                      "20261220-0001,30915\r\n"
                                      "20261220-0002,\"3,0,9,1,6\"\r\n"
                                      "20261220-0003,3,0,9,1,7\n"
                                      "\n"
                                      "# a comment\n"
                                      "20261220-1440, 3 0 9 1 8 \n",
                                      OneMinute(), "/tmp/d.csv");
    EXPECT_TRUE(got.problems.empty());
    ASSERT_EQ(got.draws.size(), 4u);
    // The third argument of ParseDrawCsv is kept as the draw's source.
    EXPECT_EQ(got.draws[0],
              (StoredDraw{"/HN60.json", "20261220-0001", "2026-12-20 00:01:00", "30915", "/tmp/d.csv"}));
    EXPECT_EQ(got.draws[1].digits, "30916");
    EXPECT_EQ(got.draws[2].digits, "30917");
    // The last issue of a day is drawn at the following midnight and keeps its day's date.
    EXPECT_EQ(got.draws[3].issue, "20261220-1440");
    EXPECT_EQ(got.draws[3].drawTime, "2026-12-21 00:00:00");
    EXPECT_EQ(got.draws[3].digits, "30918");
}

TEST(DrawCsv, ReportsEveryBadRowByItsLineAndKeepsTheGoodOnes)
{
    const CsvDraws got = ParseDrawCsv("20261220-0001,12345\n"          // 1 good
                                      "20261220-0002,1234\n"           // 2 four digits
                                      "20261220-0003,12a45\n"          // 3 not a digit
                                      "2026122-0004,12345\n"           // 4 short date
                                      "20261231-0289,12345\n"          // 5 no period 289 in a five-minute day
                                      "20260230-0005,12345\n"          // 6 no such day
                                      "20261220-0010,1 2 3 4\n"        // 7 four digits apart
                                      "20261220-0006\n"                // 8 no digits
                                      "20261220-0007,1,23,4,5\n"       // 9 an item of two digits
                                      "20261220-0008,1,2,3,4,5,6\n"    // 10 six digits
                                      "20261220-0009,\"1,2,3,4,5\"\n", // 11 good
                                      FiveMinute(), "x.csv");
    ASSERT_EQ(got.draws.size(), 2u);
    EXPECT_EQ(got.draws[0].issue, "20261220-0001");
    EXPECT_EQ(got.draws[1].issue, "20261220-0009");
    EXPECT_EQ(got.draws[1].drawTime, "2026-12-20 00:45:00");
    std::vector<std::size_t> lines;
    for (const CsvProblem& p : got.problems)
        lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(DrawCsv, AHeaderIsOnlyTheFirstRowAndABomIsNoPartOfIt)
{
    const CsvDraws got =
        ParseDrawCsv("\xEF\xBB\xBFissue,digits\nissue,digits\n20261220-0001,12345", OneMinute(), "f");
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_EQ(got.problems[0].line, 2u);
    ASSERT_EQ(got.draws.size(), 1u);
}

} // namespace
} // namespace tessaly::drawstore
