// The engine against the program over settings drawn at random, as a new user sets the window:
// units, stake sequences with zero, negative, empty and unreadable entries, digit counts from 0,
// limits that are reached within minutes, kills, machine select, the dynamic position and either
// after-stop setting. Each setting runs in one window for 20 seeds, a few periods each, one after
// the other; the engine replays each seed from the window's rules at its start, and the records
// box's lines must agree line for line.
#include "backtest/engine.h"
#include "live_run.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace tessaly::testing {
namespace {

constexpr int kSettings = 500;
constexpr int kShards = 10;
constexpr std::size_t kSeedsPerSetting = 20;
constexpr std::size_t kPeriodsPerSeed = 3;

/// One setting drawn from `index`, and a text that names it for a failure.
struct RandomSetting
{
    LiveCase live;
    std::string description;
};

RandomSetting DrawSetting(int index)
{
    std::mt19937 rng(static_cast<std::uint32_t>(20240315 + index));
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const auto chance = [&pick](int percent) { return pick(100) < percent; };

    const int unitClicks = pick(4); // 厘, 分, 角, 元
    Text sequence;
    const int entries = 1 + pick(7);
    for (int e = 0; e < entries; ++e) {
        if (e > 0)
            sequence += u",";
        const int kind = pick(100);
        constexpr const char16_t* kUsual[] = {u"1", u"2", u"3", u"4", u"6", u"8", u"12", u"16"};
        sequence += kind < 84   ? kUsual[pick(8)]
                    : kind < 90 ? u"0"
                    : kind < 94 ? u"-2"
                    : kind < 97 ? u""
                                : u"x";
    }
    constexpr const char16_t* kUnits[] = {u"1", u"1", u"2", u"3"};
    const Text text5 = kUnits[pick(4)];
    const Text text6 = chance(4) ? Text(u"0") : FormatInt(2 + pick(6));
    constexpr const char16_t* kPrizes[] = {u"19.70", u"9.85", u"19.4"};
    const Text prize = kPrizes[pick(3)];
    const Text upper = FormatInt(1 + pick(60));
    const std::optional<Text> lower = chance(50) ? std::optional(FormatInt(1 + pick(200))) : std::nullopt;
    const Text planned = FormatInt(1 + pick(20));
    const bool alarm = chance(70);
    const Text refresh = FormatInt(1 + pick(4));
    const bool machine = chance(25);
    const int kills = pick(3);
    std::array<int, 3> killed{pick(10), pick(10), pick(10)};
    const int dynamic = chance(15) ? pick(5) : -1;
    constexpr std::int16_t kWindows[] = {30, 10, 0};

    RandomSetting s;
    LiveCase& c = s.live;
    c.periods = kPeriodsPerSeed;
    c.statWindow = kWindows[pick(3)];
    c.afterStop = chance(80) ? backtest::AfterStop{backtest::AfterStop::Kind::Restart, pick(3)}
                             : backtest::AfterStop{backtest::AfterStop::Kind::End, 0};
    c.configure = [=](window::Form1& f) {
        for (int i = 0; i < unitClicks; ++i)
            f.Label19.dblClick();
        f.Text5.setText(text5);
        f.Text6.setText(text6);
        f.Tbts.setText(sequence);
        f.Tjiangjin.setText(prize);
        f.Textshang.setText(upper);
        if (lower)
            f.Textxia.setText(*lower);
        f.Txtcishu.setText(planned);
        f.Check3.setValue(alarm ? 1 : 0);
        f.Tyczq.setText(refresh);
    };
    c.configurePanel = [=](window::Form1& f) {
        if (machine)
            f.Check2.click();
        for (int i = 0; i < kills; ++i)
            f.Lb[static_cast<std::size_t>(killed[static_cast<std::size_t>(i)])].click();
        if (dynamic >= 0) {
            f.Check4.click();
            f.Option1[static_cast<std::size_t>(dynamic)].click();
        }
    };
    std::ostringstream d;
    d << "setting " << index << ": unit clicks " << unitClicks << ", Tbts \"" << ToUtf8(sequence)
      << "\", Text5 " << ToUtf8(text5) << ", Text6 " << ToUtf8(text6) << ", prize " << ToUtf8(prize)
      << ", limits " << ToUtf8(upper) << "/" << (lower ? ToUtf8(*lower) : std::string("derived"))
      << ", planned " << ToUtf8(planned) << ", alarm " << alarm << ", Tyczq " << ToUtf8(refresh)
      << ", machine " << machine << ", kills " << kills << ", dynamic " << dynamic << ", window "
      << c.statWindow << ", wait "
      << (c.afterStop.kind == backtest::AfterStop::Kind::End ? -1 : c.afterStop.waitPeriods);
    s.description = d.str();
    return s;
}

class RandomSettings : public ::testing::TestWithParam<int>
{};

TEST_P(RandomSettings, TheEngineWritesTheProgramsLedgerForEverySeed)
{
    std::size_t lines = 0;
    for (int index = GetParam(); index < kSettings; index += kShards) {
        const RandomSetting setting = DrawSetting(index);
        const std::vector<std::uint64_t> seeds = backtest::SeedRange(
            1000 + static_cast<std::uint64_t>(index) * kSeedsPerSetting, kSeedsPerSetting);
        const std::vector<LiveRun> runs = RunLiveSeeds(setting.live, seeds);
        for (std::size_t s = 0; s < runs.size(); ++s) {
            const LiveRun& live = runs[s];
            ASSERT_TRUE(live.rulesError.empty()) << setting.description << ": " << ToUtf8(live.rulesError);
            backtest::ReplayOptions options;
            options.keepRecordLines = true;
            const backtest::SeedResult replay =
                backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, seeds[s], options);
            lines += live.lines.size();
            // A run that ended replays no further; the window goes on settling its draws
            // without a bet (flag 0), which the engine does not write.
            std::size_t n = std::max(live.lines.size(), replay.recordLines.size());
            if (replay.ended && live.lines.size() > replay.recordLines.size()) {
                n = replay.recordLines.size();
                for (std::size_t i = n; i < live.lines.size(); ++i) {
                    const std::vector<Text> fields = RecordLineFields(live.lines[i]);
                    const bool record =
                        fields.size() == 9 && (fields[3].starts_with(u"中") || fields[3].starts_with(u"挂"));
                    EXPECT_TRUE(!record || fields[6] == u"0") << setting.description << ", seed " << seeds[s]
                                                              << ": after the end, " << ToUtf8(live.lines[i]);
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                const Text a = i < live.lines.size() ? live.lines[i] : Text();
                const Text b = i < replay.recordLines.size() ? replay.recordLines[i] : Text();
                ASSERT_EQ(ToUtf8(a), ToUtf8(b))
                    << setting.description << ", seed " << seeds[s] << ", line " << i;
            }
        }
    }
    // A settled line per period at least.
    EXPECT_GE(lines, kSettings / kShards * kSeedsPerSetting * kPeriodsPerSeed);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomSettings, ::testing::Range(0, kShards));

} // namespace
} // namespace tessaly::testing
