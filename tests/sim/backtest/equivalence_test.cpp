// The engine against the program: the whole program runs on the deterministic platform over
// two days of draws, with the seed in its generator, and the engine replays the same rules
// over the same draws with the same seed. The records box's lines and the engine's record
// lines must agree line for line, stop lines included.
#include "backtest/engine.h"
#include "live_run.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

/// 元 unit, a short martingale, limits that the day reaches now and then.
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

struct EquivalenceCase
{
    const char* name;
    LiveCase live;
};

void PrintTo(const EquivalenceCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<EquivalenceCase> Cases()
{
    using Kind = backtest::AfterStop::Kind;
    std::vector<EquivalenceCase> cases;
    for (std::uint64_t seed : {11ULL, 2024ULL, 987654321ULL}) {
        LiveCase one;
        one.lottery = 0;
        one.seed = seed;
        one.afterStop = {Kind::Restart, static_cast<int>(seed % 3)};
        one.configure = [](window::Form1& f) {
            CommonSettings(f);
            f.Tyczq.setText(u"3");
        };
        cases.push_back({"OneMinuteSelfSelect", one});

        // Machine select with the hottest rank killed and the dynamic position on 个位: the
        // number set moves with the statistics, the kill rank and the dynamic digit.
        LiveCase machine = one;
        machine.afterStop = {Kind::Restart, 1};
        machine.configure = [](window::Form1& f) {
            CommonSettings(f);
            f.Text6.setText(u"4");
            f.Tyczq.setText(u"2");
            f.Txuanhaojiange.setText(u"3");
            f.Check3.setValue(0);
            f.Check3.setValue(1);
        };
        machine.configurePanel = [](window::Form1& f) {
            f.Check2.click();
            f.Lb[9].click();
            f.Check4.click();
            f.Option1[0].click();
        };
        cases.push_back({"OneMinuteMachineSelect", machine});

        LiveCase five = one;
        five.lottery = 2;
        five.afterStop = {Kind::Restart, 0};
        five.configure = [](window::Form1& f) {
            CommonSettings(f);
            f.Tyczq.setText(u"1");
        };
        cases.push_back({"FiveMinute", five});
    }
    return cases;
}

class Equivalence : public ::testing::TestWithParam<EquivalenceCase>
{};

TEST_P(Equivalence, TheEngineWritesTheProgramsLedgerLineForLine)
{
    const LiveRun live = RunLive(GetParam().live);
    ASSERT_TRUE(live.rulesError.empty()) << ToUtf8(live.rulesError);
    ASSERT_GT(live.lines.size(), 500u);

    backtest::ReplayOptions options;
    options.keepRecordLines = true;
    const backtest::SeedResult replay =
        backtest::ReplaySeed(live.rules, live.draws, live.historyDraws, GetParam().live.seed, options);

    // The runs must have stopped and restarted to prove anything about the stop rules.
    int stops = 0;
    for (std::size_t r = 1; r < backtest::kStopReasonCount; ++r)
        stops += replay.stops[r];
    EXPECT_GT(stops, 0);

    const std::size_t n = std::min(live.lines.size(), replay.recordLines.size());
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(ToUtf8(replay.recordLines[i]), ToUtf8(live.lines[i])) << "line " << i << " of " << live.lines.size();
    }
    EXPECT_EQ(replay.recordLines.size(), live.lines.size());
}

std::string CaseName(const ::testing::TestParamInfo<EquivalenceCase>& c)
{
    return std::string(c.param.name) + "_seed" + std::to_string(c.index / 3);
}

INSTANTIATE_TEST_SUITE_P(TwoDays, Equivalence, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace tessaly::testing
