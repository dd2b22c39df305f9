// The engine against the program: the whole program runs on the deterministic platform over
// two days of draws, with the seed in its generator, and the engine replays the same rules
// over the same draws with the same seed. The records box's lines and the engine's record
// lines must agree line for line, stop lines included.
#include "backtest/engine.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "live_run.h"
#include "settlement/settlement.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace tessaly::testing {
namespace {

using Kind = backtest::AfterStop::Kind;

/// 元 unit, a short martingale, limits that two days reach now and then.
void CommonSettings(window::Form1& f)
{
    for (int i = 0; i < 3; ++i)
        f.Label19.dblClick(); // 厘 → 分 → 角 → 元
    f.Tbts.setText(u"1,2,4,8,16,32");
    f.Text5.setText(u"1");
    f.Text6.setText(u"5");
    f.Tjiangjin.setText(u"19.70");
    f.Textshang.setText(u"60");
    f.Textxia.setText(u"250");
    f.Txtcishu.setText(u"12");
}

/// Machine select with the hottest rank killed and the dynamic position on 个位: the number set
/// moves with the statistics, the kill rank and the dynamic digit.
void MachineSelectPanel(window::Form1& f)
{
    f.Check2.click();
    f.Lb[9].click();
    f.Check4.click();
    f.Option1[0].click();
}

struct EquivalenceCase
{
    const char* name;
    LiveCase live;
    /// What the case is there to exercise: texts the program's records box must show.
    std::vector<TextView> mustShow;
};

LiveCase Case(int lottery, std::uint64_t seed, backtest::AfterStop afterStop,
              std::function<void(window::Form1&)> more, bool machine = false, std::int16_t statWindow = 30)
{
    LiveCase c;
    c.lottery = lottery;
    c.seed = seed;
    c.afterStop = afterStop;
    c.statWindow = statWindow;
    c.configure = [more](window::Form1& f) {
        CommonSettings(f);
        more(f);
    };
    if (machine)
        c.configurePanel = MachineSelectPanel;
    return c;
}

std::vector<EquivalenceCase> Cases()
{
    const auto tyczq = [](const char16_t* text) {
        return [text](window::Form1& f) { f.Tyczq.setText(text); };
    };
    // Three seeds, two days, on a one- and a five-minute lottery: stop rules, restarts and the
    // periods waited without a bet.
    std::vector<EquivalenceCase> cases{
        {"OneMinuteSelfSelect", Case(0, 11, {Kind::Restart, 0}, tyczq(u"3")), {cycle::kTwoRepeatsStakeBack}},
        // Every history line counted: counts of two digits, whose text order is not numeric.
        {"OneMinuteMachineSelect",
         Case(
             0, 2024, {Kind::Restart, 1},
             [](window::Form1& f) {
                 f.Text6.setText(u"4");
                 f.Tyczq.setText(u"2");
                 f.Txuanhaojiange.setText(u"3");
             },
             true, 0),
         {}},
        {"OneMinuteNoAlarm",
         Case(0, 987654321, {Kind::Restart, 2},
              [](window::Form1& f) {
                  f.Tyczq.setText(u"7");
                  f.Check3.setValue(0);
              }),
         {}},
        {"FiveMinuteSelfSelect", Case(2, 11, {Kind::Restart, 0}, tyczq(u"1")), {}},
        {"FiveMinuteMachineSelect", Case(2, 2024, {Kind::Restart, 1}, tyczq(u"2"), true), {}},
        {"FiveMinuteLongWait", Case(2, 987654321, {Kind::Restart, 3}, tyczq(u"3")), {}},
    };
    // The stake sequence's edges, each over the few hours that reach it many times.
    // An entry without a number at the third stage: the bet is booked, then automatic mode
    // stops; the draws waited for the restart are settled without a bet, and a miss streak that
    // reaches the entry again meanwhile writes its line once more, without a stop.
    EquivalenceCase empty{"OneMinuteEmptyStakeEntry",
                          Case(0, 31337, {Kind::Restart, 2},
                               [](window::Form1& f) {
                                   f.Tbts.setText(u"1,2,,8,16");
                                   f.Tyczq.setText(u"2");
                                   f.Check3.setValue(0);
                               }),
                          {cycle::kStageWithoutNumber, cycle::kStopSettlementFailed}};
    empty.live.periods = 360;
    cases.push_back(std::move(empty));
    // A short sequence run out and passed: the last multiple repeats until a hit, the line
    // once per run-out; the alarm's stake-back beside it.
    EquivalenceCase passed{"OneMinuteSequencePassed",
                           Case(0, 7, {Kind::Restart, 1},
                                [](window::Form1& f) {
                                    f.Tbts.setText(u"1,3");
                                    f.Text6.setText(u"4");
                                    f.Tyczq.setText(u"1");
                                }),
                           {cycle::kSequenceRunOut, cycle::kTwoRepeatsStakeBack}};
    passed.live.periods = 360;
    cases.push_back(std::move(passed));
    EquivalenceCase fiveEmpty{"FiveMinuteEmptyStakeEntryAtTheEnd",
                              Case(2, 4242, {Kind::Restart, 1},
                                   [](window::Form1& f) {
                                       f.Tbts.setText(u"1,2,");
                                       f.Check3.setValue(0);
                                   }),
                              {cycle::kStageWithoutNumber, cycle::kStopSettlementFailed}};
    fiveEmpty.live.periods = 144;
    cases.push_back(std::move(fiveEmpty));

    // Stakes and bets the entry does not let in, each over a few hours. A zero entry enters no
    // bet: the draw books with flag 0, the stage moves on, and no stop rule runs. A negative
    // entry, a bet of no digit (Text6 0, or every slot killed) stops at the entry, names the box,
    // and the draw books without a bet.
    const auto sequence = [](const char16_t* text) {
        return [text](window::Form1& f) {
            f.Tbts.setText(text);
            f.Tyczq.setText(u"2");
        };
    };
    const auto hours = [&cases](const char* name, LiveCase live, std::vector<TextView> mustShow) {
        live.periods = 240;
        cases.push_back({name, std::move(live), std::move(mustShow)});
    };
    hours("ZeroEntries", Case(0, 5, {Kind::Restart, 1}, sequence(u"1,0,2,0,4,8")), {});
    hours("ZeroFirstEntry", Case(0, 6, {Kind::Restart, 1}, sequence(u"0,1,2,4,8")), {});
    hours("NegativeEntry", Case(0, 8, {Kind::Restart, 1}, sequence(u"1,-2,4,8")),
          {settlement::kNoMultipleReason});
    hours("NoDigitToBet", Case(0, 9, {Kind::Restart, 2}, [](window::Form1& f) { f.Text6.setText(u"0"); }),
          {settlement::kNoDigitReason});
    LiveCase killed = Case(0, 10, {Kind::Restart, 0}, [](window::Form1&) {});
    killed.configurePanel = [](window::Form1& f) {
        for (std::size_t slot = 0; slot < 10; ++slot)
            f.Lb[slot].click();
    };
    hours("EverySlotKilled", std::move(killed), {settlement::kNoDigitReason});

    // Draws the service never publishes, so the store lacks them. A bet's draw holds the bets
    // for kOpenDrawStopPeriods periods and stops automatic mode; the draws held behind it book
    // then, and the wait after the stop counts periods. A draw without a bet of ours (a zero
    // entry, a stopped run) holds nothing.
    LiveCase one = Case(0, 12, {Kind::Restart, 1}, tyczq(u"2"));
    one.missing = {30};
    hours("GapOfOneIssue", std::move(one), {cycle::kStopOpenDraw, cycle::kBetHeldForOpenDraw});
    LiveCase three = Case(0, 13, {Kind::Restart, 2}, tyczq(u"3"));
    three.missing = {40, 41, 42};
    hours("GapOfThreeIssues", std::move(three), {cycle::kStopOpenDraw});
    LiveCase many = Case(0, 14, {Kind::Restart, 3}, sequence(u"1,0,2,0,4"));
    for (std::size_t p = 5; p < 240; p += 11)
        many.missing.insert(p);
    hours("GapsInAStoppedAndAZeroPeriod", std::move(many), {cycle::kStopOpenDraw});

    // A negative and a zero entry on the five-minute lottery, as a settings file can leave them
    // in the stake box (its key filter does not see a load): the program and the engine book
    // them alike.
    for (const auto& [name, entries] : {std::pair{"FiveMinuteNegativeStakeEntry", u"1,-2,4,8"},
                                        std::pair{"FiveMinuteZeroStakeEntry", u"1,0,2,4"}}) {
        EquivalenceCase rough{name,
                              Case(2, 4242, {Kind::Restart, 1},
                                   [text = Text(entries)](window::Form1& f) {
                                       f.Tbts.setText(text);
                                       f.Check3.setValue(0);
                                   }),
                              {}};
        rough.live.periods = 144;
        cases.push_back(std::move(rough));
    }
    // A unit multiplier with a fraction (stage 0 gives a whole multiple, stage 1 none); a gap
    // longer than the wait for a draw, with the draws after the stop missing as well: the bet
    // trigger names the draw that holds it (the bet's), not an older one without a bet.
    hours("FractionalUnit", Case(0, 15, {Kind::Restart, 1}, [](window::Form1& f) {
              f.Tbts.setText(u"2,1,4,8");
              f.Text5.setText(u"1.5");
          }),
          {settlement::kNoMultipleReason});
    LiveCase longGap = Case(0, 17, {Kind::Restart, 1}, tyczq(u"2"));
    for (std::size_t p = 30; p < 38; ++p)
        longGap.missing.insert(p);
    hours("GapLongerThanTheWait", std::move(longGap), {cycle::kStopOpenDraw});
    return cases;
}

/// The settlements of periods without a bet: their record lines' flag is 0.
[[maybe_unused]] std::size_t LinesWithoutBet(const std::vector<Text>& lines)
{
    std::size_t n = 0;
    for (const Text& line : lines) {
        // "... 挂01 0379 万 0 0001 -0.0000": the flag is the third field from the end.
        if ((line.find(u" 中") == Text::npos && line.find(u" 挂") == Text::npos))
            continue;
        const std::vector<Text> fields = Split(line, u" ");
        if (fields.size() >= 3 && fields[fields.size() - 3] == u"0")
            ++n;
    }
    return n;
}

struct Compared
{
    std::size_t liveLines = 0;
    std::size_t replayLines = 0;
    /// The first line that differs, or none.
    std::optional<std::size_t> firstDifference;
    std::string live;
    std::string replay;
    int stops = 0;
    std::vector<Text> liveText;
};

Compared Compare(const LiveCase& c)
{
    const LiveRun live = RunLive(c);
    EXPECT_TRUE(live.rulesError.empty()) << ToUtf8(live.rulesError);
    backtest::ReplayOptions options;
    options.keepRecordLines = true;
    const backtest::SeedResult replay =
        backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, c.seed, options);
    Compared out;
    out.liveLines = live.lines.size();
    out.replayLines = replay.recordLines.size();
    out.liveText = live.lines;
    for (std::size_t r = 1; r < backtest::kStopReasonCount; ++r)
        out.stops += replay.stops[r];
    out.stops += replay.settlementFailures;
    const std::size_t n = std::max(live.lines.size(), replay.recordLines.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Text a = i < live.lines.size() ? live.lines[i] : Text();
        const Text b = i < replay.recordLines.size() ? replay.recordLines[i] : Text();
        if (a != b) {
            out.firstDifference = i;
            out.live = ToUtf8(a);
            out.replay = ToUtf8(b);
            break;
        }
    }
    return out;
}

void PrintTo(const EquivalenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Equivalence : public ::testing::TestWithParam<EquivalenceCase>
{};

TEST_P(Equivalence, TheEngineWritesTheProgramsLedgerLineForLine)
{
    const EquivalenceCase& param = GetParam();
    const Compared c = Compare(param.live);
    // A line per settlement at least, and runs that stopped and started again; after a wait,
    // periods settled without a bet.
    EXPECT_GE(c.liveLines, param.live.periods > 0 ? param.live.periods : std::size_t{500});
    EXPECT_GT(c.stops, 0);
    if (param.live.afterStop.waitPeriods > 0) {
        EXPECT_GT(LinesWithoutBet(c.liveText), 0u);
    }
    for (TextView text : param.mustShow) {
        EXPECT_TRUE(std::any_of(c.liveText.begin(), c.liveText.end(),
                                [text](const Text& line) { return Contains(line, text); }))
            << "the run never shows \"" << ToUtf8(text) << "\"";
    }
    EXPECT_FALSE(c.firstDifference) << "line " << c.firstDifference.value_or(0) << " of " << c.liveLines
                                    << "\n program: " << c.live << "\n  engine: " << c.replay;
    EXPECT_EQ(c.replayLines, c.liveLines);
}

std::string CaseName(const ::testing::TestParamInfo<EquivalenceCase>& c)
{
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(TwoDays, Equivalence, ::testing::ValuesIn(Cases()), CaseName);

TEST(SweepEquivalence, EachRowHasTheStopLossTheWindowSetsForItsSequence)
{
    // A sequence whose whole cost lies far above the base run's own stop-loss: loaded in the
    // window, it moves Textxia there by itself.
    const Text row = u"1,2,4,8,16,32,64,128,256,512";
    LiveCase c = Case(0, 21, {Kind::Restart, 1}, [&row](window::Form1& f) {
        f.Tbts.setText(row);
        f.Tyczq.setText(u"2");
    });
    c.periods = 600;
    const LiveRun live = RunLive(c);
    ASSERT_TRUE(live.rulesError.empty()) << ToUtf8(live.rulesError);
    backtest::ReplayOptions options;
    options.keepRecordLines = true;
    EXPECT_EQ(backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, c.seed, options).recordLines,
              live.lines);

    // The same rules as a row of a sweep over a base with a short sequence and a lower limit of
    // its own: the row's seeds give what the single run's give.
    backtest::Rules base = live.rules;
    base.stakeSequence = backtest::SplitStakeSequence(u"1,2,4,8,16,32");
    base.lowerLimit = Decimal::FromInt(250);
    backtest::SweepGrid grid;
    grid.stakeSequences = {row};
    grid.digitCounts = {live.rules.digitCount};
    grid.refreshPeriods = {live.rules.refreshPeriod};
    const std::vector<std::uint64_t> seeds = backtest::SeedRange(c.seed, 20);
    const std::vector<backtest::SweepRow> rows =
        backtest::Sweep(base, grid, live.draws, live.historyDraws, seeds);
    const std::vector<backtest::SeedResult> single =
        backtest::ReplaySeeds(live.rules, live.draws, live.historyDraws, seeds);
    ASSERT_EQ(rows.size(), 1u);
    const backtest::Summary want = backtest::Summarise(single);
    const backtest::Summary& got = rows.front().summary;
    EXPECT_EQ(got.stopLossShare, want.stopLossShare);
    EXPECT_EQ(got.meanProfit, want.meanProfit);
    EXPECT_EQ(got.profit.p5, want.profit.p5);
    EXPECT_EQ(got.profit.p50, want.profit.p50);
    EXPECT_EQ(got.bankrollFor95, want.bankrollFor95);
}

} // namespace
} // namespace tessaly::testing
