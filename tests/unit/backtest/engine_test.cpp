// The engine's money, stages, stops, restarts, seeds and summaries, checked against what the
// draws and the arithmetic of the bet say, not against the engine's own counters.
#include "backtest/engine.h"
#include "cycle/stop_rules.h"
#include "drawdata/draw_client.h"
#include "sim/backtest/draws.h"
#include "window/form1.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace tessaly::testing {
namespace {

using backtest::AfterStop;
using backtest::Draw;
using backtest::Rules;
using backtest::SeedResult;
using backtest::StopReason;

// Number of draws that precede the first bet. The tests pass it as the start of the replay, so
// draws[kHistory] is the first draw that is bet on.
constexpr std::size_t kHistory = 40;

// Gives the history plus the stated number of draws after it: Draws(100) holds 140 draws, of which
// the last 100 can be bet on.
std::vector<Draw> Draws(std::size_t bets)
{
    return SyntheticDraws(u"/HN60.json", Date{2024, 3, 15}, 1, 1, kHistory + bets);
}

// The parse result is dereferenced unchecked, so this is for literals known to be valid numbers.
Decimal Dec(TextView text)
{
    return *Decimal::Parse(text);
}

/// 元 unit, prize 19.70, limits far away, no alarm rules.
Rules BaseRules()
{
    Rules r;
    r.stakeSequence = {u"1", u"2", u"4", u"8", u"16", u"32"};
    r.digitCount = 5;
    r.unitDivisor = 1;
    r.prize = Dec(u"19.70");
    r.refreshPeriod = 3;
    r.upperLimit = Decimal::FromInt(1'000'000);
    r.lowerLimit = Decimal::FromInt(1'000'000);
    // More than any replay here has draws, so the planned count stops nothing unless a test lowers
    // it.
    r.plannedWins = 30000;
    r.sameNumberStops = false;
    return r;
}

/// The base rules betting the one digit 7 every period: the panel's refresh keeps the set at 7.
Rules SevenOnlyRules()
{
    Rules r = BaseRules();
    r.digitCount = 1;
    r.numberSet = u"7";
    r.slotActive.fill(false);
    r.slotActive[7] = true;
    return r;
}

Text DigitsOf(const Draw& d)
{
    return Text(d.digits.begin(), d.digits.end());
}

// The amounts are kept as text and parsed to Decimal, so the expected money is exact and carries
// no binary rounding.
struct UnitCase
{
    // Divides both the prize and the price: the -0.3 of divisor 1 becomes -0.03 at divisor 10.
    std::int16_t divisor;
    const char16_t* perHit; // the net of one hit on all ten digits at multiple 1
    const char16_t* afterTwelve;
};

class AllTenDigits : public ::testing::TestWithParam<UnitCase>
{};

// Ten digits hit every draw and lose the price of the nine others: 19.70 / u − 10 × 2 / u.
TEST_P(AllTenDigits, EveryDrawHitsAndNetsThePrizeLessTheTenPrices)
{
    Rules r = BaseRules();
    r.unitDivisor = GetParam().divisor;
    // With all ten digits covered each draw is a hit, yet 19.70 less ten prices of 2 is -0.30, so
    // twelve bets give -3.6 whatever the draws are.
    r.digitCount = 10;
    r.plannedWins = 12;
    // Ends the run at the twelfth bet although a hundred draws are available; that is why
    // betsPlaced is 12 and ended is true.
    r.afterStop = {AfterStop::Kind::End, 0};
    const std::vector<Draw> draws = Draws(100);
    const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 5, {1, true});

    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.betsPlaced, 12);
    EXPECT_EQ(s.hits, 12);
    EXPECT_EQ(s.stops[static_cast<std::size_t>(StopReason::PlannedCount)], 1);
    EXPECT_EQ(s.finalProfit, Dec(GetParam().afterTwelve));
    // One line for each of the twelve bets and one for the stop. The assertion guards the indexing
    // below.
    ASSERT_EQ(s.recordLines.size(), 13u);
    // The first nine characters of the issue, the date and its dash, do not appear in a record
    // line. With 40 draws of history at one a minute, the first bet is on draw 41, hence 00:41:00;
    // the twelfth is on draw 52.
    const Draw& first = draws[kHistory];
    const Text expected = first.issue.substr(9) + u" 00:41:00 " + DigitsOf(first) +
                          u" 中01 0123456789 万 1 0001 " + FormatFixed(Dec(GetParam().perHit).toDouble(), 4);
    EXPECT_EQ(ToUtf8(s.recordLines[0]), ToUtf8(expected));
    // The planned count's line, at the settlement of the twelfth bet, has no date.
    EXPECT_EQ(ToUtf8(s.recordLines[12]), "0:52:11 达到计划次数已停止自动投注,请重新开始.");
}

INSTANTIATE_TEST_SUITE_P(Units, AllTenDigits,
                         ::testing::Values(UnitCase{1, u"-0.3", u"-3.6"}, UnitCase{10, u"-0.03", u"-0.36"},
                                           UnitCase{100, u"-0.003", u"-0.036"},
                                           UnitCase{1000, u"-0.0003", u"-0.0036"}));

// One digit in the number set: the bet is that digit every draw, so the hits, the stages and the
// money follow from the draws alone.
TEST(Stake, TheStageFollowsTheMissStreakAndRepeatsTheLastMultiplePastTheEnd)
{
    Rules r = SevenOnlyRules();
    r.stakeSequence = {u"1", u"2", u"4"};
    const std::vector<Draw> draws = Draws(3000);
    const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 1);

    Decimal profit;
    int stage = 0;
    int multiple = 1;
    int longest = 0;
    int highest = 0;
    int runOuts = 0;
    for (std::size_t i = kHistory; i < draws.size(); ++i) {
        highest = std::max(highest, stage);
        const bool hit = draws[i].digits[0] == u'7';
        if (hit) {
            profit = *profit.plus(*Dec(u"17.70").times(Decimal::FromInt(multiple)));
            stage = 0;
            multiple = 1;
        } else {
            profit = *profit.minus(Decimal::FromInt(2 * multiple));
            ++stage;
            if (stage < 3)
                multiple = 1 << stage;
            else if (stage == 3)
                ++runOuts;
        }
        longest = std::max(longest, stage);
    }
    EXPECT_EQ(s.finalProfit, profit);
    EXPECT_EQ(s.longestMissStreak, longest);
    EXPECT_EQ(s.highestStage, highest);
    EXPECT_EQ(s.sequenceRunOuts, runOuts);
    EXPECT_GT(runOuts, 0);
}

TEST(AfterStop, BettingRestartsAfterTheWaitAndTheWaitBooksNoMoney)
{
    Rules r = BaseRules();
    r.digitCount = 10;
    r.plannedWins = 3;
    r.afterStop = {AfterStop::Kind::Restart, 2};
    // The twelve draws are exactly the pattern described below: 3 + 2 + 3 + 2 + 2.
    const SeedResult s = backtest::ReplaySeed(r, Draws(12), kHistory, 3, {1, true});
    // Three bets, the stop, two draws without a bet, three bets, the stop, two without, two bets.
    std::string flags;
    // Turns the record into one character a line. The stop line is tested first; a settled draw is
    // then "1" when its line shows a placed bet and "0" when it was only waited through.
    for (const Text& line : s.recordLines)
        flags += Contains(line, u"计划次数") ? 'S' : Contains(line, u" 万 1 ") ? '1' : '0';
    EXPECT_EQ(flags, "111S00111S0011");
    EXPECT_EQ(s.stops[static_cast<std::size_t>(StopReason::PlannedCount)], 2);
    // Eight bets at -0.30 each; the four waiting draws add nothing.
    EXPECT_EQ(s.finalProfit, Dec(u"-2.4"));
}

TEST(AfterStop, TheWaitCountsPeriodsAlsoWhereTheStoreHasAGap)
{
    Rules r = BaseRules();
    r.digitCount = 10;
    r.plannedWins = 3;
    r.afterStop = {AfterStop::Kind::Restart, 2};
    std::vector<Draw> draws = Draws(12);
    // The two periods waited after the first stop are not in the store: their draws never come,
    // and with no bet of ours on them they hold nothing; each is said to be passed over when the
    // next bet is prepared.
    draws.erase(draws.begin() + kHistory + 3, draws.begin() + kHistory + 5);
    const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 3, {1, true});
    std::string flags;
    for (const Text& line : s.recordLines)
        flags += Contains(line, u"计划次数")              ? 'S'
                 : line == drawdata::kFetchErrorText      ? 'F'
                 : Contains(line, cycle::kDrawPassedOver) ? 'P'
                 : Contains(line, u" 万 1 ")              ? '1'
                                                          : '0';
    EXPECT_EQ(flags, "111SFPFP111S0011");
}

TEST(Equity, TheCurveOfASeedThatEndedEndsAtItsLastBooking)
{
    Rules r = SevenOnlyRules();
    r.lowerLimit = Decimal::FromInt(20);
    r.afterStop = {AfterStop::Kind::End, 0};
    const std::vector<Draw> draws = Draws(500);
    backtest::ReplayOptions options;
    options.equityEvery = 1000;
    const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 3, options);
    ASSERT_TRUE(s.ended);
    ASSERT_FALSE(s.equity.empty());
    EXPECT_EQ(s.equity.back().profit, s.finalProfit.toDouble());
    EXPECT_GT(s.equity.back().draw, kHistory);
}

TEST(AfterStop, TheLowerLimitStopsAndEndsTheRun)
{
    Rules r = SevenOnlyRules();
    r.lowerLimit = Decimal::FromInt(20);
    r.afterStop = {AfterStop::Kind::End, 0};
    const std::vector<Draw> draws = Draws(500);
    const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 3);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.stops[static_cast<std::size_t>(StopReason::LowerLimit)], 1);
    EXPECT_LE(s.finalProfit.compare(Decimal::FromInt(-20)), 0);
    EXPECT_EQ(s.lowestProfit, s.finalProfit);
}

// "1,": the stage after a miss has no number. The missed bet is booked at its multiple, then
// betting stops with the line naming the entry; the run ends or waits and starts again.
TEST(AfterStop, AnEntryWithoutANumberBooksTheBetThenStops)
{
    Rules r = SevenOnlyRules();
    r.stakeSequence = {u"1", u""};
    const std::vector<Draw> draws = Draws(300);
    // The first draw of the replay whose 万位 is not 7: the bet on it is the first miss.
    std::size_t miss = kHistory;
    while (draws[miss].digits[0] == u'7')
        ++miss;
    for (const auto kind : {AfterStop::Kind::End, AfterStop::Kind::Restart}) {
        r.afterStop = {kind, 2};
        const SeedResult s = backtest::ReplaySeed(r, draws, kHistory, 9, {1, true});
        const std::size_t at = miss - kHistory; // the record line of the miss
        ASSERT_GE(s.recordLines.size(), at + 3);
        EXPECT_TRUE(s.recordLines[at].starts_with(Mid(draws[miss].issue, 9) + u" "))
            << ToUtf8(s.recordLines[at]);
        EXPECT_TRUE(Contains(s.recordLines[at], u" 挂01 7 万 1 0001 2.0000")) << ToUtf8(s.recordLines[at]);
        EXPECT_TRUE(Contains(s.recordLines[at + 1], u"倍投数列第2项不是数字"))
            << ToUtf8(s.recordLines[at + 1]);
        EXPECT_TRUE(Contains(s.recordLines[at + 2], u"结算失败已停止自动投注"))
            << ToUtf8(s.recordLines[at + 2]);
        EXPECT_GE(s.settlementFailures, 1);
        if (kind == AfterStop::Kind::End) {
            EXPECT_TRUE(s.ended);
            EXPECT_EQ(s.recordLines.size(), at + 3);
            // The hits before it net 19.70 − 2 each; the miss costs 2.
            const Decimal hits = *Dec(u"17.7").times(Decimal::FromInt(static_cast<std::int64_t>(at)));
            EXPECT_EQ(s.finalProfit, *hits.minus(Decimal::FromInt(2))) << ToUtf8(s.finalProfit.toText());
        } else {
            EXPECT_FALSE(s.ended);
            EXPECT_GT(s.betsPlaced, static_cast<std::int32_t>(at + 1));
        }
    }
}

TEST(Seeds, ResultsDoNotDependOnTheNumberOfThreads)
{
    // Close limits, the same-number rule and a short restart wait are switched on together, so the
    // runs compared can include stops and restarts and not just plain betting.
    Rules r = BaseRules();
    r.sameNumberStops = true;
    r.upperLimit = Decimal::FromInt(60);
    r.lowerLimit = Decimal::FromInt(250);
    r.afterStop = {AfterStop::Kind::Restart, 1};
    const std::vector<Draw> draws = Draws(3000);
    const std::vector<std::uint64_t> seeds = backtest::SeedRange(100, 48);
    backtest::RunOptions one;
    one.threads = 1;
    one.replay.equityEvery = 50;
    // Copied from the single-threaded options, so the thread count is the only difference between
    // the two runs.
    backtest::RunOptions many = one;
    many.threads = 7;
    const auto a = backtest::ReplaySeeds(r, draws, kHistory, seeds, one);
    const auto b = backtest::ReplaySeeds(r, draws, kHistory, seeds, many);
    ASSERT_EQ(a.size(), seeds.size());
    ASSERT_EQ(b.size(), seeds.size());
    std::set<std::string> profits;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Results must stand in the order of the seeds, whichever thread finishes first.
        EXPECT_EQ(a[i].seed, seeds[i]);
        EXPECT_EQ(b[i].seed, seeds[i]);
        EXPECT_EQ(a[i].finalProfit, b[i].finalProfit);
        EXPECT_EQ(a[i].maxDrawdown, b[i].maxDrawdown);
        EXPECT_EQ(a[i].stops, b[i].stops);
        // Sizes are asserted first because the loop below indexes both curves with one counter.
        ASSERT_EQ(a[i].equity.size(), b[i].equity.size());
        for (std::size_t k = 0; k < a[i].equity.size(); ++k)
            EXPECT_EQ(a[i].equity[k].profit, b[i].equity[k].profit);
        // The same seed alone gives the same again.
        if (i % 16 == 0) {
            // Done for indexes 0, 16 and 32. A replay on its own would expose state carried over
            // from one seed to the next within the batch.
            EXPECT_EQ(backtest::ReplaySeed(r, draws, kHistory, seeds[i], one.replay).finalProfit,
                      a[i].finalProfit);
        }
        profits.insert(ToUtf8(a[i].finalProfit.toText()));
    }
    // Different seeds pick different digits.
    EXPECT_GT(profits.size(), seeds.size() / 2);
}

TEST(Seeds, ProgressCountsEverySeedOnceAndAStopEndsTheRun)
{
    const Rules r = BaseRules();
    const std::vector<Draw> draws = Draws(300);
    const std::vector<std::uint64_t> seeds = backtest::SeedRange(1, 40);
    std::vector<std::size_t> done;
    std::atomic<std::size_t> lastTotal{0};
    backtest::RunOptions options;
    options.threads = 4;
    // The callback appends to a plain vector without a lock, so this test relies on the engine
    // making its progress calls one at a time, even with four threads.
    options.progress = [&](std::size_t d, std::size_t total) {
        done.push_back(d);
        lastTotal = total;
    };
    EXPECT_EQ(backtest::ReplaySeeds(r, draws, kHistory, seeds, options).size(), 40u);
    ASSERT_EQ(done.size(), 40u);
    // The values must be 1 to 40 in this order, so no seed is skipped or counted twice and no call
    // overtakes another.
    for (std::size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], i + 1);
    EXPECT_EQ(lastTotal, 40u);

    std::stop_source stop;
    // The stop is requested before the run begins, and the result is then an empty list rather
    // than one of partly filled entries.
    stop.request_stop();
    options.stop = stop.get_token();
    EXPECT_TRUE(backtest::ReplaySeeds(r, draws, kHistory, seeds, options).empty());
}

TEST(Summary, PercentilesAreNearestRank)
{
    std::vector<double> hundred;
    // Filled from high to low, so the expected ranks come out only if the function orders the
    // values itself.
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);
    const backtest::Percentiles p = backtest::PercentilesOf(hundred);
    EXPECT_EQ(p.p5, 5);
    EXPECT_EQ(p.p25, 25);
    EXPECT_EQ(p.p50, 50);
    EXPECT_EQ(p.p75, 75);
    EXPECT_EQ(p.p95, 95);
    // With a single value, every percentile falls on it; an empty list, checked last, gives 0
    // instead of reading past the end.
    const backtest::Percentiles one = backtest::PercentilesOf({-7});
    EXPECT_EQ(one.p5, -7);
    EXPECT_EQ(one.p95, -7);
    EXPECT_EQ(backtest::PercentilesOf({}).p50, 0);
}

TEST(Summary, StopLossShareAndTheBankrollOfNinetyFivePercent)
{
    std::vector<SeedResult> results(20);
    // Result i has profit i, lowest profit -10i and drawdown 2i, so each expected figure can be
    // worked out from a rank. The lower limit is marked for 0, 4, 8, 12 and 16, which is 5 of 20,
    // or 0.25.
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].finalProfit = Decimal::FromInt(static_cast<std::int64_t>(i));
        results[i].lowestProfit = Decimal::FromInt(-static_cast<std::int64_t>(i) * 10);
        results[i].maxDrawdown = Decimal::FromInt(static_cast<std::int64_t>(i) * 2);
        if (i % 4 == 0)
            results[i].stops[static_cast<std::size_t>(StopReason::LowerLimit)] = 1;
    }
    const backtest::Summary s = backtest::Summarise(results);
    EXPECT_EQ(s.seeds, 20u);
    EXPECT_DOUBLE_EQ(s.stopLossShare, 0.25);
    // 19 of the 20 seeds never went below -180.
    EXPECT_DOUBLE_EQ(s.bankrollFor95, 180);
    // Half of 20 is rank 10, which is the value 9 as the profits start at 0. For the drawdown, 95%
    // is rank 19, so i = 18 and the value is 36.
    EXPECT_DOUBLE_EQ(s.profit.p50, 9);
    EXPECT_DOUBLE_EQ(s.drawdown.p95, 36);
    EXPECT_DOUBLE_EQ(s.meanProfit, 9.5);
}

TEST(Sweep, OneRowPerGridPointEqualToItsOwnRun)
{
    const Rules base = BaseRules();
    const std::vector<Draw> draws = Draws(400);
    const std::vector<std::uint64_t> seeds = backtest::SeedRange(7, 6);
    backtest::SweepGrid grid;
    grid.stakeSequences = {u"1,2,4", u"1,3,9,27"};
    grid.digitCounts = {3, 6};
    grid.refreshPeriods = {1, 0};
    std::size_t progressTotal = 0;
    backtest::RunOptions options;
    options.progress = [&](std::size_t, std::size_t total) { progressTotal = total; };
    const std::vector<backtest::SweepRow> rows = backtest::Sweep(base, grid, draws, kHistory, seeds, options);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(progressTotal, 8u * seeds.size());
    std::size_t i = 0;
    for (const Text& sequence : grid.stakeSequences) {
        for (std::int16_t digits : grid.digitCounts) {
            for (std::int16_t period : grid.refreshPeriods) {
                const backtest::SweepRow& row = rows[i++];
                EXPECT_EQ(row.stakeSequence, sequence);
                EXPECT_EQ(row.digitCount, digits);
                // A refresh period of 0 reads as 1, as the "0:15" mark reads Tyczq.
                EXPECT_EQ(row.refreshPeriod, period > 0 ? period : 1);
                Rules r = base;
                r.stakeSequence = backtest::SplitStakeSequence(sequence);
                r.digitCount = digits;
                r.refreshPeriod = row.refreshPeriod;
                // Loading the row's sequence moves the stop-loss, as it does in the window.
                r.lowerLimit = backtest::SequenceLowerLimit(r).value();
                const backtest::Summary alone =
                    backtest::Summarise(backtest::ReplaySeeds(r, draws, kHistory, seeds));
                EXPECT_EQ(row.summary.profit.p50, alone.profit.p50);
                EXPECT_EQ(row.summary.drawdown.p95, alone.drawdown.p95);
                EXPECT_EQ(row.summary.meanProfit, alone.meanProfit);
            }
        }
    }
}

TEST(Sweep, KeepsAStopLossTypedOverTheOneTheWindowSetForTheSequence)
{
    Rules rules = BaseRules();
    rules.stakeSequence = backtest::SplitStakeSequence(u"1,2,4,8");
    rules.lowerLimit = backtest::SequenceLowerLimit(rules).value();
    EXPECT_FALSE(backtest::LowerLimitTypedOver(rules)) << "the window's own figure follows each row";
    const std::optional<Decimal> typed = rules.lowerLimit.plus(Decimal::FromInt(1));
    ASSERT_TRUE(typed);
    rules.lowerLimit = *typed;
    EXPECT_TRUE(backtest::LowerLimitTypedOver(rules)) << "the user's figure stays in every row";
}

Text SettingsText(TextView sequence, TextView digits)
{
    Text text;
    for (int line = 1; line <= 19; ++line) {
        text += line == 14 ? Text(sequence) : line == 15 ? Text(digits) : Text(u"100,300");
        text += kCrLf;
    }
    return text;
}

TEST(Settings, TheFileGivesTheStakeSequenceAndTheDigitCount)
{
    // The doubled comma must survive as an empty entry; dropping it would move 4 from the fourth
    // stage to the third.
    const backtest::RulesOrError r = backtest::ApplySettingsText(BaseRules(), SettingsText(u"1,2,,4", u"3"));
    ASSERT_TRUE(r.rules) << ToUtf8(r.error);
    EXPECT_EQ(r.rules->stakeSequence, (std::vector<Text>{u"1", u"2", u"", u"4"}));
    EXPECT_EQ(r.rules->digitCount, 3);

    // A digit count that is not a number refuses the whole text instead of keeping the old count.
    EXPECT_FALSE(backtest::ApplySettingsText(BaseRules(), SettingsText(u"1,2", u"x")).rules);

    // Read as the window's load reads it: bare LF ends a line too, and a shorter file sets the
    // lines it has, the rest keeping what they held.
    Text lf = SettingsText(u"1,3,9", u"4");
    for (std::size_t at; (at = lf.find(u'\r')) != Text::npos;)
        lf.erase(at, 1);
    const auto fromLf = backtest::ApplySettingsText(BaseRules(), lf);
    ASSERT_TRUE(fromLf.rules) << ToUtf8(fromLf.error);
    EXPECT_EQ(fromLf.rules->stakeSequence, (std::vector<Text>{u"1", u"3", u"9"}));
    EXPECT_EQ(fromLf.rules->digitCount, 4);
    Text fourteen = SettingsText(u"2,4", u"4");
    fourteen.resize(fourteen.find(u"\r\n4\r\n") + 2);
    const backtest::Rules base = BaseRules();
    const auto short14 = backtest::ApplySettingsText(base, fourteen);
    ASSERT_TRUE(short14.rules) << ToUtf8(short14.error);
    EXPECT_EQ(short14.rules->stakeSequence, (std::vector<Text>{u"2", u"4"}));
    EXPECT_EQ(short14.rules->digitCount, base.digitCount);
    const auto two = backtest::ApplySettingsText(base, u"1\r\n2\r\n");
    ASSERT_TRUE(two.rules);
    EXPECT_EQ(two.rules->stakeSequence, base.stakeSequence);

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tessaly_backtest_shezhi.ini";
    {
        // The inner scope closes the stream, so the bytes are flushed before the file is read.
        // Binary mode keeps the CRLF pairs as written on every platform.
        std::ofstream out(path, std::ios::binary);
        // A UTF-8 byte order mark comes first and must not disturb the reading.
        out << "\xEF\xBB\xBF" << ToUtf8(SettingsText(u"1,3,9", u"6"));
    }
    const backtest::RulesOrError file = backtest::ApplySettingsFile(BaseRules(), path);
    std::filesystem::remove(path);
    ASSERT_TRUE(file.rules) << ToUtf8(file.error);
    EXPECT_EQ(file.rules->stakeSequence, (std::vector<Text>{u"1", u"3", u"9"}));
    EXPECT_EQ(file.rules->digitCount, 6);
    // The file has been removed by now, so this covers a path that cannot be opened.
    EXPECT_FALSE(backtest::ApplySettingsFile(BaseRules(), path).rules);

    // Invalid UTF-8 or a NUL byte is no text: the window refuses such a file, so does the replay.
    for (const std::string& bad : {std::string("\xFF\xFE"), std::string("a\0b", 3)}) {
        {
            // The bad bytes follow settings that are otherwise complete, so the refusal concerns
            // the file as a whole and not a line in use. The explicit length of 3 keeps the NUL
            // byte, where a plain C string would end.
            std::ofstream out(path, std::ios::binary);
            out << ToUtf8(SettingsText(u"1,3,9", u"6")) << bad;
        }
        EXPECT_FALSE(backtest::ApplySettingsFile(BaseRules(), path).rules);
        std::filesystem::remove(path);
    }
}

TEST(Settings, TimingOfTheCatalogueRows)
{
    EXPECT_EQ(backtest::TimingOfLottery(0).periodMinutes, 1);
    EXPECT_EQ(backtest::TimingOfLottery(0).betSecond, 35);
    EXPECT_EQ(backtest::TimingOfLottery(2).periodMinutes, 5);
    EXPECT_EQ(backtest::TimingOfLottery(2).betSecond, 55);
    EXPECT_EQ(backtest::TimingOfLottery(2).settleSecond, 11);
}

TEST(Settings, TheRulesComeFromTheWindowAsTheUserSetIt)
{
    window::Form1 f;
    for (TextView position : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
        f.Combo1.addItem(position);
    // No bet position: no rules (every settlement would fail).
    EXPECT_FALSE(backtest::RulesFromForm(f).rules);
    // The list index is zero-based and becomes the position unchanged: 3 is 十位定胆.
    f.Combo1.setListIndex(3);
    f.stakeSequence = {u"1", u"3", u"9"};
    f.unitDivisor = 10;
    f.Text5.setText(u"2");
    f.Text6.setText(u"4");
    f.Tjiangjin.setText(u"19.5");
    f.Tyczq.setText(u"00");
    f.Textshang.setText(u"12.5");
    f.Textxia.setText(u"40");
    f.Txtcishu.setText(u"9");
    f.Txuanhaojiange.setText(u"");
    f.Texshu.setText(u"13579");
    f.slotActive.fill(true);
    // One slot is switched off after all were switched on, so the copied flags differ from a
    // uniform default.
    f.slotActive[2] = false;
    const backtest::RulesOrError r = backtest::RulesFromForm(f, {AfterStop::Kind::Restart, 4});
    ASSERT_TRUE(r.rules) << ToUtf8(r.error);
    EXPECT_EQ(r.rules->position, 3);
    EXPECT_EQ(r.rules->stakeSequence, f.stakeSequence);
    EXPECT_EQ(r.rules->unitDivisor, 10);
    EXPECT_EQ(r.rules->baseMultiplier, Decimal::FromInt(2));
    EXPECT_EQ(r.rules->digitCount, 4);
    EXPECT_EQ(r.rules->prize, Dec(u"19.5"));
    EXPECT_EQ(r.rules->refreshPeriod, 1); // "00" gives no positive number
    EXPECT_EQ(r.rules->upperLimit, Dec(u"12.5"));
    EXPECT_EQ(r.rules->lowerLimit, Decimal::FromInt(40));
    EXPECT_EQ(r.rules->plannedWins, 9);
    EXPECT_FALSE(r.rules->refreshInterval); // an empty gate is open
    EXPECT_EQ(r.rules->numberSet, u"13579");
    EXPECT_FALSE(r.rules->slotActive[2]);
    EXPECT_EQ(r.rules->afterStop.waitPeriods, 4);

    // Everything else is still valid, so the refusal is due to the empty multiplier alone; it is
    // not read as 0 or 1.
    f.Text5.setText(u"");
    EXPECT_FALSE(backtest::RulesFromForm(f).rules);
}

} // namespace
} // namespace tessaly::testing
