// A whole day of one-minute and of five-minute draws in automatic mode: every issue settled
// exactly once, the money and the stakes as booked, no bet entered twice in a period.
#include "simulated_day.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tessaly::testing {
namespace {

constexpr TextView kStakeBack = u" 2连挂号,倍投退回. ";

bool IsStopLine(const Text& line)
{
    constexpr TextView kStopMessages[] = {
        u" 达到上限已停止投注 ",
        u" 达到计划次数已停止自动投注,请重新开始.",
        u" 达到下限已停止投注 ",
        kStakeBack,
        u" 3连挂连号强停,不怕危险可继续,请重新开始. ",
        u" 2-2连挂连号强停,不怕危险可继续,请重新开始. ",
        // The window guard's note of a settings file saved before the guard existed.
        u" 设置中没有投注窗口的记录(请重新保存设置),本次不检查投注窗口 ",
    };
    for (TextView m : kStopMessages) {
        if (Contains(line, m))
            return true;
    }
    return false;
}

/// The fields of a built record line: "0755 12:35:00 30915 中01 13579 万 1 0001 9.7000".
struct RecordFields
{
    bool hit = false;
    int streak = 0;
    Text bet;
    int flag = 0;
    int multiple = 0;
    double amount = 0;
};

std::optional<RecordFields> ParseRecord(const Text& line)
{
    const std::vector<Text> parts = testing::RecordLineFields(line);
    if (parts.size() != 9 || (!parts[3].starts_with(u"中") && !parts[3].starts_with(u"挂")))
        return std::nullopt;
    RecordFields r;
    r.hit = parts[3].starts_with(u"中");
    r.streak = ToInt16(parts[3].substr(1)).value_or(-1);
    r.bet = parts[4];
    r.flag = ToInt16(parts[6]).value_or(-1);
    r.multiple = ToInt16(parts[7]).value_or(-1);
    r.amount = ToDouble(parts[8]).value_or(NAN);
    return r;
}

struct DayCase
{
    int minutes;
    int tickPhaseMs;
};

class SimulatedDayTest : public ::testing::TestWithParam<DayCase>
{};

TEST_P(SimulatedDayTest, EveryIssueSettledOnceAndBookedAsBet)
{
    const int minutes = GetParam().minutes;
    const bool aligned = GetParam().tickPhaseMs < 500;
    DayOptions options;
    options.periodMinutes = minutes;
    options.tickPhaseMs = GetParam().tickPhaseMs;
    SimulatedDay day(options);
    ASSERT_TRUE(day.run());
    window::Form1& f = day.world().t.form;
    const drawdata::PeriodLength length{minutes, 1440 / minutes};

    // Every issue from yesterday's last to today's last: one settlement line each.
    std::map<Text, int> settlementsOf;
    std::vector<RecordFields> records;
    std::vector<bool> stakeBackAfter; // per record: a 2连 line followed it
    std::vector<Text> recordIssues;
    int stops = 0;
    int summaryLines = 0;
    for (const auto& line : day.lines()) {
        if (IsStopLine(line.text)) {
            ++stops;
            if (Contains(line.text, kStakeBack) && !stakeBackAfter.empty())
                stakeBackAfter.back() = true;
            continue;
        }
        const Text issue = *drawdata::LatestIssueId(length, FromEpochMs(line.atMs), 0);
        ++settlementsOf[issue];
        if (const auto r = ParseRecord(line.text)) {
            records.push_back(*r);
            stakeBackAfter.push_back(false);
            recordIssues.push_back(issue);
        } else {
            ++summaryLines;
            ADD_FAILURE() << "not a built record line: " << ToUtf8(line.text);
        }
    }
    std::set<Text> expected{drawdata::IssueId(Date{2024, 3, 14}, length.periodsPerDay)};
    for (int n = 1; n <= length.periodsPerDay; ++n)
        expected.insert(drawdata::IssueId(Date{2024, 3, 15}, n));
    int missing = 0;
    int doubled = 0;
    for (const Text& issue : expected) {
        const int count = settlementsOf.count(issue) ? settlementsOf[issue] : 0;
        missing += count == 0;
        doubled += count > 1;
    }
    EXPECT_EQ(settlementsOf.size(), expected.size());
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(summaryLines, 0);
    EXPECT_EQ(f.hitTotal + f.missTotal, static_cast<int>(expected.size()));
    EXPECT_GT(stops, 0) << "the day should see stop rules fire";

    // The profit is the sum of the booked amounts, each as the money formulas give it
    // (厘 unit, prize 19.70).
    double sum = 0;
    for (const RecordFields& r : records) {
        const double d = static_cast<double>(r.bet.size());
        const double want = r.flag * r.multiple * (r.hit ? 19.70 / 1000 - d * 0.002 : d * 0.002);
        EXPECT_NEAR(r.amount, want, 0.00005);
        sum += r.hit ? r.amount : -r.amount;
    }
    EXPECT_NEAR(f.profit.toDouble(), sum, 0.0001 * static_cast<double>(records.size()));

    // The streaks follow the digits the service published: a miss adds one, a hit or the 2连
    // rule starts again from 0. The stake multiples follow the sequence 1, 2, 3 ... by them.
    int misses = 0;
    int streakMismatches = 0;
    int stakeMismatches = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        stakeMismatches += records[i].multiple != misses + 1;
        const char16_t drawn =
            static_cast<char16_t>(ScriptedDrawService::DefaultDigits(f.feedName, recordIssues[i])[0]);
        const bool hit = Contains(records[i].bet, Text(1, drawn));
        EXPECT_EQ(records[i].hit, hit) << ToUtf8(recordIssues[i]);
        misses = hit ? 0 : misses + 1;
        streakMismatches += !hit && records[i].streak != misses;
        if (stakeBackAfter[i])
            misses = 0;
    }
    EXPECT_EQ(streakMismatches, 0);
    // With ticks at the end of the second a "0:15" that sees no tick is not caught up, and the
    // next bet keeps the previous multiple; with aligned ticks that never happens.
    if (aligned) {
        EXPECT_EQ(stakeMismatches, 0);
    }

    // No bet entered twice in a period, and most periods bet.
    std::map<Text, int> betsOn;
    for (std::int64_t at : day.world().betClicks())
        ++betsOn[drawdata::RunningIssueId(length, FromEpochMs(at))];
    int twice = 0;
    for (const auto& [issue, count] : betsOn)
        twice += count > 1;
    EXPECT_EQ(twice, 0);
    EXPECT_GT(betsOn.size(), expected.size() * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Days, SimulatedDayTest,
                         ::testing::Values(DayCase{1, 50}, DayCase{5, 50}, DayCase{1, 990}, DayCase{5, 990}),
                         [](const ::testing::TestParamInfo<DayCase>& c) {
                             return std::to_string(c.param.minutes) + "min_phase" +
                                    std::to_string(c.param.tickPhaseMs) + "ms";
                         });

} // namespace
} // namespace tessaly::testing
