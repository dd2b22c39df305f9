// zephrin-backtest's window settings (--set) against the window itself: the kill panel set on the
// command line kills as a click on the panel does, and a value the window's box cannot hold is
// refused, naming the setting.
#include "drawstore_support.h"
#include "sim/backtest/draws.h"
#include "sim/cycle/cycle_world.h"
#include "sim/cycle/page_bets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace tessaly::testing {
namespace {

constexpr int kHN300 = 2; // the five-minute lottery
const Date kDay{2024, 3, 15};

/// A store holding the day before kDay and kDay of the five-minute lottery, with the digits the
/// sim's draw service publishes, so the window and the backtest see the same draws.
void FillStore(const std::filesystem::path& home)
{
    const Text feed(window::LotteryCatalogue()[kHN300].feed);
    std::string rows = "issue,digits\n";
    for (const backtest::Draw& d : SyntheticDraws(feed, AddDays(kDay, -1), 1, 5, 2 * 288))
        rows += ToUtf8(d.issue) + "," + ScriptedDrawService::DefaultDigits(feed, d.issue) + "\n";
    WriteAll(home / "draws.csv", rows);
    BacktestProcess import(home, {"import", "--lottery", "HN300", (home / "draws.csv").string()});
    ASSERT_EQ(import.wait(), 0) << import.err();
}

std::vector<std::string> RunArgs(const std::vector<std::string>& sets,
                                 const std::vector<std::string>& more = {})
{
    std::vector<std::string> args{"--lottery",  "HN300",   "--from", "2024-03-15", "--to",
                                  "2024-03-15", "--seeds", "1",      "--quiet"};
    for (const std::string& s : sets)
        args.insert(args.end(), {"--set", s});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool HoldsAKilledDigit(TextView digits)
{
    return digits.find_first_of(u"01234") != TextView::npos;
}

/// The digits of the first bet the window enters in automatic mode after clicking `slots` on
/// the kill panel, and those of the backtest's first record line with kill=`slots`.
struct FirstBets
{
    std::vector<PageBet> window;
    std::string backtest;
    std::string backtestIssue;
    int backtestExit = -1;
};

FirstBets FirstBetsWithKills(const std::string& slots, bool check2)
{
    FirstBets out;
    CycleWorld w(LocalDateTime{kDay, 6, 0, 20, 0});
    window::Form1& f = w.t.form;
    if (!w.start())
        return out;
    f.Combo2.setListIndex(kHN300);
    w.calibrate();
    f.windowGuardUnsetTold = true;
    f.Tbts.setText(u"1,2,4");
    f.Text6.setText(u"3");
    if (check2)
        f.Check2.setValue(1);
    const std::int64_t periodMs = 5 * 60'000;
    const std::int64_t midnight = ToEpochMs(LocalDateTime{kDay, 0, 0, 0, 0});
    const int n0 = static_cast<int>((w.t.sim.clock.nowMs() - midnight) / periodMs) + 1;
    const std::int64_t periodStart = midnight + std::int64_t{n0} * periodMs;
    const std::vector<backtest::Draw> history = SyntheticDraws(f.feedName, kDay, n0 - 39, 5, 40);
    w.t.sim.loop.runUntil(periodStart + 12'000);
    f.statWindow = 30;
    f.Ttj.setText(HistoryText(history, history.size(), history.size()));
    for (char c : slots)
        f.Lb[static_cast<std::size_t>(c - '0')].click();
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(periodStart + periodMs);
    out.window = PageBets(w.t.sim.input.events());

    TempFolder home;
    FillStore(home.path);
    const auto records = home.path / "records.txt";
    BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4", "Text6=3",
                                            std::string("Check2=") + (check2 ? "1" : "0"), "kill=" + slots},
                                           {"--records", records.string()}));
    out.backtestExit = run.wait();
    std::ifstream lines(records);
    std::string first;
    std::getline(lines, first);
    std::istringstream fields(first);
    std::string time, drawn, result;
    fields >> out.backtestIssue >> time >> drawn >> result >> out.backtest;
    return out;
}

// Slots 0 .. 4 killed in self-select mode take the digits 0 .. 4 out of the number set at once,
// so the first bet draws its three digits from 5 .. 9: in the window, as the betting page got
// them, and in the backtest of the same draws, as its first record line shows them.
TEST(KillsFromTheCommandLine, TheFirstBetHoldsNoKilledDigitInTheWindowAndInTheBacktest)
{
    const FirstBets bets = FirstBetsWithKills("01234", false);
    ASSERT_EQ(bets.window.size(), 1u);
    EXPECT_EQ(bets.window[0].digits.size(), 3u);
    EXPECT_FALSE(HoldsAKilledDigit(bets.window[0].digits)) << ToUtf8(bets.window[0].digits);

    ASSERT_EQ(bets.backtestExit, 0);
    EXPECT_EQ(bets.backtestIssue, "0001");
    EXPECT_EQ(bets.backtest.size(), 3u) << bets.backtest;
    EXPECT_FALSE(HoldsAKilledDigit(FromUtf8(bets.backtest))) << bets.backtest;
}

// What the window's box would not take (its key filter: Text5 and Tjiange digits only, Textxia
// digits and the point) is refused with the setting named, and so are values no check box,
// list or panel of the window has; what it takes goes through the box's Change.
TEST(WindowSettingsFromTheCommandLine, RefuseWhatTheWindowCannotHold)
{
    TempFolder home;
    FillStore(home.path);
    const char* const refused[] = {"Text5=1.5", "Tjiange=-5", "Textxia=-3", "Text6=4a", "Tbts=1,-2,4",
                                   "Combo1=5",  "Check3=2",   "Option1=9",  "unit=7",   "kill=0a"};
    for (const char* set : refused) {
        BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4", set}));
        EXPECT_EQ(run.wait(), 1) << set;
        EXPECT_NE(run.err().find(std::string("--set ") + set + ": "), std::string::npos) << run.err();
    }

    // Text5=2, the 元 unit and 3 digits make the stake box's cost, and the stop-loss the window
    // puts just above it, the digit count given after the sequence too: 7 stakes of 3 digits at
    // 2 yuan, twice, 84 + 1.
    const auto json = home.path / "run.json";
    BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4", "Text5=2", "unit=1", "Tjiange=0", "Text6=3"},
                                           {"--json", json.string()}));
    ASSERT_EQ(run.wait(), 0) << run.err();
    const std::string rules = ReadAll(json);
    EXPECT_NE(rules.find("\"Text5\":\"2\""), std::string::npos) << rules;
    EXPECT_NE(rules.find("\"Textxia\":\"85\""), std::string::npos) << rules;
    EXPECT_NE(rules.find("\"Tjiange\":0"), std::string::npos) << rules;
}

// With --sweep, --csv writes the sweep's table: a row per grid point in the order the table
// prints them, each with the figures the JSON gives for that point.
TEST(SweepFromTheCommandLine, TheCsvHoldsARowPerPointOfTheGrid)
{
    TempFolder home;
    FillStore(home.path);
    const auto csv = home.path / "sweep.csv";
    const auto json = home.path / "sweep.json";
    BacktestProcess run(home.path,
                        RunArgs({"Tbts=1,2,4"}, {"--seeds", "5", "--sweep", "seq=1,2,4;1,3,9 digits=4,5",
                                                 "--csv", csv.string(), "--json", json.string()}));
    ASSERT_EQ(run.wait(), 0) << run.err();
    const auto table = nlohmann::json::parse(ReadAll(json), nullptr, false);
    ASSERT_TRUE(table.contains("sweep")) << ReadAll(json);
    ASSERT_EQ(table["sweep"].size(), 4u);

    std::ifstream in(csv);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("stake_sequence,digit_count,refresh_period,seeds,profit_p5,", 0), 0u) << header;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        ASSERT_LT(n, 4u) << line;
        const auto& point = table["sweep"][n];
        // The sequence is quoted (it holds commas); the figures follow it.
        std::string sequence = "\"";
        sequence += point["stakeSequence"].get<std::string>();
        sequence += '"';
        ASSERT_EQ(line.rfind(sequence + ",", 0), 0u) << line;
        std::istringstream rest(line.substr(sequence.size() + 1));
        std::string digits, tyczq, seeds, p5, p25, p50;
        for (std::string* field : {&digits, &tyczq, &seeds, &p5, &p25, &p50})
            std::getline(rest, *field, ',');
        EXPECT_EQ(std::stoi(digits), point["digitCount"].get<int>()) << line;
        EXPECT_EQ(std::stoi(seeds), 5) << line;
        EXPECT_NEAR(std::stod(p50), point["profit"]["p50"].get<double>(), 5e-5) << line;
    }
    EXPECT_EQ(n, 4u);
}

// Every slot killed (the panel warns past the room the three digits leave), a slot given
// twice, and kills with Check2 ticked: the first bet of the backtest has the digits the window's first bet
// has, or the backtest enters none where the window enters none.
TEST(KillsFromTheCommandLine, EverySlotOrRepeatedSlotsBetAsTheWindowBets)
{
    for (const auto& [slots, check2] :
         {std::pair{std::string("0123456789"), false}, std::pair{std::string("0011"), false},
          std::pair{std::string("01234"), true}, std::pair{std::string("0123456789"), true}}) {
        const FirstBets bets = FirstBetsWithKills(slots, check2);
        ASSERT_EQ(bets.backtestExit, 0) << slots;
        if (bets.window.empty()) {
            EXPECT_TRUE(bets.backtest.empty())
                << slots << ": the window entered no bet, the backtest bet " << bets.backtest;
            continue;
        }
        EXPECT_EQ(bets.backtest.size(), bets.window[0].digits.size())
            << slots << ": window " << ToUtf8(bets.window[0].digits) << ", backtest " << bets.backtest;
    }
}

// What the window's box cuts off at its length (Tyczq and Text6 hold two characters) is a value
// the window cannot hold: refused, naming the setting, not replayed as its first two digits. So
// is a value after which the window's boxes give no rules (an empty multiple or stop-loss, a
// planned count with a blank): the message names the --set that left it.
TEST(WindowSettingsFromTheCommandLine, RefuseWhatTheBoxWouldCutOff)
{
    TempFolder home;
    FillStore(home.path);
    for (const char* set : {"Tyczq=100", "Tyczq=123", "Text6=123", "Text5=", "Textxia=", "Txtcishu=1 2"}) {
        BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4", set}));
        EXPECT_EQ(run.wait(), 1) << set << " was replayed: " << run.out();
        EXPECT_NE(run.err().find(std::string("--set ") + set + ": "), std::string::npos) << run.err();
    }
}

/// The same two days with digits of a fixed pseudo-random sequence: runs of misses long enough
/// that a stop-loss is reached.
void FillStoreWithRoughDraws(const std::filesystem::path& home)
{
    const Text feed(window::LotteryCatalogue()[kHN300].feed);
    std::mt19937 digits(7);
    std::string rows = "issue,digits\n";
    for (const backtest::Draw& d : SyntheticDraws(feed, AddDays(kDay, -1), 1, 5, 2 * 288)) {
        rows += ToUtf8(d.issue) + ",";
        for (int i = 0; i < 5; ++i)
            rows += static_cast<char>('0' + digits() % 10);
        rows += "\n";
    }
    WriteAll(home / "draws.csv", rows);
    BacktestProcess import(home, {"import", "--lottery", "HN300", (home / "draws.csv").string()});
    ASSERT_EQ(import.wait(), 0) << import.err();
}

// A sweep's row replays what the single run of its settings replays: the stop-loss the window
// derives from the row's sequence (at the 元 unit, 631 for 1..32 against 71 for the base 1,2,4),
// or the one typed by hand, which every row keeps; so the row's figures are the single run's.
TEST(SweepFromTheCommandLine, ARowIsTheSingleRunOfItsSettings)
{
    TempFolder home;
    FillStoreWithRoughDraws(home.path);
    const auto sweepJson = home.path / "sweep.json";
    const auto singleJson = home.path / "single.json";
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"unit=1"}, std::vector<std::string>{"unit=1", "Textxia=40"}}) {
        std::vector<std::string> base{"Tbts=1,2,4"};
        std::vector<std::string> alone{"Tbts=1,2,4,8,16,32"};
        base.insert(base.end(), given.begin(), given.end());
        alone.insert(alone.end(), given.begin(), given.end());
        BacktestProcess sweep(home.path, RunArgs(base, {"--seeds", "40", "--sweep", "seq=1,2,4,8,16,32",
                                                        "--json", sweepJson.string()}));
        ASSERT_EQ(sweep.wait(), 0) << sweep.err();
        BacktestProcess single(home.path, RunArgs(alone, {"--seeds", "40", "--json", singleJson.string()}));
        ASSERT_EQ(single.wait(), 0) << single.err();
        const auto row = nlohmann::json::parse(ReadAll(sweepJson), nullptr, false)["sweep"][0];
        const auto one = nlohmann::json::parse(ReadAll(singleJson), nullptr, false)["summary"];
        for (const char* figure : {"meanProfit", "bankrollFor95", "stopLossShare"})
            EXPECT_NEAR(row[figure].get<double>(), one[figure].get<double>(), 5e-5)
                << figure << " " << given.back();
        EXPECT_NEAR(row["profit"]["p5"].get<double>(), one["profit"]["p5"].get<double>(), 5e-5)
            << given.back();
    }
}

// A sweep's axis value the single run refuses (a negative stake, a digit count outside 1 .. 10
// or no whole number) is refused, naming the axis and the value, not replayed as a row.
TEST(SweepFromTheCommandLine, RefusesPointsTheSingleRunRefuses)
{
    TempFolder home;
    FillStore(home.path);
    for (const char* axis : {"seq=1,-2,4", "digits=0", "digits=11", "digits=-3", "digits=1.5", "tyczq=100"}) {
        BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4"}, {"--sweep", axis}));
        EXPECT_EQ(run.wait(), 1) << axis << " gave the row " << run.out();
        EXPECT_NE(run.err().find(std::string("--sweep ") + axis + ": "), std::string::npos) << run.err();
    }
}

// A run refused before its replay (a sweep's axis the window refuses, another output file that
// cannot be written: here a folder) writes nothing: the CSV file of an earlier run is left as
// it was.
TEST(SweepFromTheCommandLine, ARefusedSweepLeavesTheCsvFileAsItWas)
{
    TempFolder home;
    FillStore(home.path);
    const auto csv = home.path / "sweep.csv";
    WriteAll(csv, "an earlier run's table\n");
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--sweep", "digits=x"},
          std::vector<std::string>{"--sweep", "digits=4", "--json", home.path.string()}}) {
        std::vector<std::string> more{"--csv", csv.string()};
        more.insert(more.end(), refused.begin(), refused.end());
        BacktestProcess run(home.path, RunArgs({"Tbts=1,2,4"}, more));
        EXPECT_EQ(run.wait(), 1) << refused.back() << ": " << run.err();
        EXPECT_EQ(ReadAll(csv), "an earlier run's table\n") << refused.back();
    }
}

} // namespace
} // namespace tessaly::testing
