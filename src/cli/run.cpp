// The run command: the store's draws of the range, the history before it, the user's rules, and
// the engine's replay of many seeds; the table on standard output, CSV and JSON files.

#include "cli/run.h"

#include "analysis/statistics.h"
#include "backtest/engine.h"
#include "backtest/rules.h"
#include "base/text.h"
#include "cli/run_window.h"
#include "drawdata/issue_clock.h"
#include "drawstore/issues.h"
#include "drawstore/replay_draws.h"
#include "platform/charts/from_engine.h"
#include "platform/charts/png.h"
#include "platform/fs/disk_files.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace tessaly::cli {

namespace {

using Json = nlohmann::json;

// The statistics count at most this many draws back; the history before the range holds no more.
constexpr std::size_t kMostHistory = analysis::kMaxHistoryLines;

/// The problem a replay has with rules the window holds, or none: the single run and every
/// point of a sweep are refused alike.
std::optional<std::string> ReplayRefusal(const backtest::Rules& rules)
{
    if (rules.digitCount < 1 || rules.digitCount > 10)
        return "the digit count (Text6) " + std::to_string(rules.digitCount) + " is not 1 .. 10";
    if (rules.stakeSequence.empty())
        return std::string("the stake sequence is empty; give it with --settings FILE or --set Tbts=1,2,4");
    return std::nullopt;
}

/// The rules of the window with one more --set NAME=VALUE after the run's own, or why the
/// window or the replay refuses them.
using RulesWith = std::function<WindowRules(const std::string& setting)>;

// "seq=1,2,4;1,3,9 digits=4,5 tyczq=5,7": each axis left out keeps the base rules' value. Each
// value goes into the window's box as a single run's --set of it would, and is refused as that
// run would refuse it, naming the axis and the value.
std::optional<backtest::SweepGrid> ParseSweep(const std::string& axes, const backtest::Rules& base,
                                              const RulesWith& rulesWith, std::string& error)
{
    backtest::SweepGrid grid;
    std::istringstream words(axes);
    for (std::string word; words >> word;) {
        const auto eq = word.find('=');
        const std::string axis = word.substr(0, eq);
        const std::string values = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        auto split = [](const std::string& text, char by) {
            std::vector<std::string> parts;
            std::string part;
            for (char c : text + by) {
                if (c == by) {
                    if (!part.empty())
                        parts.push_back(part);
                    part.clear();
                } else {
                    part.push_back(c);
                }
            }
            return parts;
        };
        static const std::map<std::string, std::pair<std::string, char>> boxes{
            {"seq", {"Tbts", ';'}}, {"digits", {"Text6", ','}}, {"tyczq", {"Tyczq", ','}}};
        const auto box = boxes.find(axis);
        if (box == boxes.end()) {
            error = "--sweep axes are seq=A;B digits=N,M tyczq=N,M";
            return std::nullopt;
        }
        for (const std::string& value : split(values, box->second.second)) {
            const std::string setting = box->second.first + "=" + value;
            const WindowRules point = rulesWith(setting);
            std::optional<std::string> problem = point.rules ? ReplayRefusal(*point.rules) : point.error;
            // The value was the axis's, not a --set of the user's.
            if (const std::string given = "--set " + setting + ": "; problem && problem->rfind(given, 0) == 0)
                problem->erase(0, given.size());
            if (problem) {
                error = "--sweep " + axis + "=" + value + ": " + *problem;
                return std::nullopt;
            }
            if (axis == "seq")
                grid.stakeSequences.push_back(FromUtf8(value));
            else if (axis == "digits")
                grid.digitCounts.push_back(point.rules->digitCount);
            else
                grid.refreshPeriods.push_back(point.rules->refreshPeriod);
        }
    }
    if (grid.stakeSequences.empty())
        grid.stakeSequences.push_back(Join(base.stakeSequence, u","));
    if (grid.digitCounts.empty())
        grid.digitCounts.push_back(base.digitCount);
    if (grid.refreshPeriods.empty())
        grid.refreshPeriods.push_back(base.refreshPeriod);
    return grid;
}

/// The output files are written whole beside their name and renamed over it, so a run that
/// fails leaves an earlier file as it was. Where one cannot be written (its folder missing or
/// not writable, a folder of that name), the problem, found before the replay.
std::optional<std::string> UnwritableOutput(platform::fs::DiskFiles& files, const std::string& path)
{
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec) || !files.isWritableDir(FromUtf8(folder.string())))
        return path + " cannot be written";
    return std::nullopt;
}

// A CSV field: quoted when it holds a comma, a quote or a line break (a stake sequence holds
// commas), its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Fixed4(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

Json PercentilesJson(const backtest::Percentiles& p)
{
    return Json{{"p5", p.p5}, {"p25", p.p25}, {"p50", p.p50}, {"p75", p.p75}, {"p95", p.p95}};
}

// Serves both the single run's summary and each sweep row; the callers add their own keys to the
// object. stopLossShare stays a fraction here, while the printed tables multiply it by 100.
Json SummaryJson(const backtest::Summary& s)
{
    return Json{{"seeds", s.seeds},
                {"profit", PercentilesJson(s.profit)},
                {"drawdown", PercentilesJson(s.drawdown)},
                {"stopLossShare", s.stopLossShare},
                {"bankrollFor95", s.bankrollFor95},
                {"meanProfit", s.meanProfit}};
}

// Position i names entry i of SeedResult::stops, in the JSON object and in the CSV header alike,
// so the order has to follow the engine's stop reasons. The array takes its size from the engine:
// if that count grew without a new name here, the last entries would be null pointers.
const char* kStopNames[backtest::kStopReasonCount] = {"twoRepeatsStakeBack", "upperLimit",   "plannedCount",
                                                      "lowerLimit",          "threeRepeats", "twoTwoPattern"};

// The column widths match the heading line, and snprintf cuts a line at the buffer's size rather
// than run past it.
void PrintSummary(std::ostream& out, const backtest::Summary& s)
{
    char line[256];
    out << "              p5        p25        p50        p75        p95\n";
    std::snprintf(line, sizeof line, "profit   %10.4f %10.4f %10.4f %10.4f %10.4f\n", s.profit.p5,
                  s.profit.p25, s.profit.p50, s.profit.p75, s.profit.p95);
    out << line;
    std::snprintf(line, sizeof line, "drawdown %10.4f %10.4f %10.4f %10.4f %10.4f\n", s.drawdown.p5,
                  s.drawdown.p25, s.drawdown.p50, s.drawdown.p75, s.drawdown.p95);
    out << line;
    std::snprintf(line, sizeof line,
                  "seeds %zu, mean profit %.4f, stop-loss hit by %.1f %%, bankroll for 95 %% %.4f\n", s.seeds,
                  s.meanProfit, s.stopLossShare * 100, s.bankrollFor95);
    out << line;
}

// The charts as PNG files: the equity fan at `path`, the drawdowns beside it ("-drawdown"), and
// the sweep's heat map ("-sweep") when there is a sweep.
int WriteCharts(const std::string& path, const std::vector<backtest::SeedResult>& results,
                const std::vector<backtest::SweepRow>& rows, std::ostream& err)
{
    const std::filesystem::path base(path);
    // Puts the suffix between stem and extension in the same folder: "out/run.png" with
    // "-drawdown" becomes "out/run-drawdown.png".
    auto beside = [&](const char* suffix) {
        return (base.parent_path() / (base.stem().string() + suffix + base.extension().string())).string();
    };
    const platform::charts::ChartData data = platform::charts::FromEngine(results, rows);
    std::vector<std::pair<platform::charts::ChartKind, std::string>> files;
    if (!results.empty()) {
        files.emplace_back(platform::charts::ChartKind::Equity, path);
        files.emplace_back(platform::charts::ChartKind::Drawdown, beside("-drawdown"));
    }
    // Without seed results the heat map is the only chart and takes the given path itself.
    // RunBacktest fills either the results or the rows, so a sweep writes one file and a plain run
    // two.
    if (!rows.empty())
        files.emplace_back(platform::charts::ChartKind::Sweep, results.empty() ? path : beside("-sweep"));
    // The first chart that fails ends the loop with status 1; charts written before it stay on
    // disk. The notes go to the error stream, which keeps standard output to the table.
    for (const auto& [kind, file] : files) {
        if (const std::string problem = platform::charts::WritePng(kind, data, file, 1200, 700);
            !problem.empty()) {
            err << "zephrin-backtest: " << file << ": " << problem << "\n";
            return 1;
        }
        err << "zephrin-backtest: wrote " << file << "\n";
    }
    return 0;
}

} // namespace

int RunBacktest(const Options& o, const drawstore::DrawStore& store, std::ostream& out, std::ostream& err)
{
    const window::LotteryRow& lottery = window::LotteryCatalogue().at(o.lottery);
    const std::string feed = ToUtf8(lottery.feed);
    const std::string first = ToUtf8(drawdata::IssueId(*o.from, 1));
    const std::string last = ToUtf8(drawdata::IssueId(*o.to, lottery.periodsPerDay));

    drawstore::ReplayDraws read = drawstore::LoadReplayDraws(store, lottery, *o.from, *o.to, kMostHistory);
    std::vector<backtest::Draw>& draws = read.draws;
    const std::size_t history = read.historyDraws;
    if (draws.size() == history) {
        err << "zephrin-backtest: the store holds no draws of " << ToUtf8(lottery.displayName) << " from "
            << first << " to " << last << "; fill it with zephrin-backtest fetch or import\n";
        return 1;
    }
    // The issues of the range the store lacks: named, on standard error and in the JSON.
    std::vector<std::string> missing;
    {
        std::set<std::string> have;
        for (std::size_t i = history; i < draws.size(); ++i)
            have.insert(ToUtf8(draws[i].issue));
        for (const drawstore::IssueSlot& slot : drawstore::IssuesBetween(*o.from, *o.to, lottery))
            if (!have.count(slot.id))
                missing.push_back(slot.id);
    }
    if (!missing.empty()) {
        err << "zephrin-backtest: " << missing.size() << " of the " << missing.size() + draws.size() - history
            << " issues of the range are not in the store; the replay goes without them:";
        for (std::size_t i = 0; i < missing.size() && i < 50; ++i)
            err << " " << missing[i];
        err << (missing.size() > 50 ? " ...\n" : "\n");
    }

    backtest::AfterStop afterStop;
    if (o.afterStop != "end") {
        afterStop.kind = backtest::AfterStop::Kind::Restart;
        afterStop.waitPeriods = std::stoi(o.afterStop.substr(8));
    }
    // The window of a freshly started program, set as the options say.
    std::optional<SettingsFile> settingsFile;
    if (!o.settings.empty()) {
        std::ifstream in(o.settings, std::ios::binary);
        std::string bytes(settings::kMaxSettingsBytes + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!in.is_open() || in.bad()) {
            err << "zephrin-backtest: " << o.settings << ": the settings file cannot be read\n";
            return 1;
        }
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        settingsFile = SettingsFile{o.settings, std::move(bytes)};
    }
    const WindowRules fromWindow = RulesOfFreshWindow(
        o.lottery, settingsFile, o.window, std::span<const backtest::Draw>(draws.data(), history), afterStop);
    for (const std::string& notice : fromWindow.notices)
        err << "zephrin-backtest: " << notice << "\n";
    if (!fromWindow.rules) {
        err << "zephrin-backtest: " << fromWindow.error << "\n";
        return 1;
    }
    const backtest::Rules rules = *fromWindow.rules;

    // Values the window holds but a replay cannot judge: refused here.
    if (const auto problem = ReplayRefusal(rules)) {
        err << "zephrin-backtest: " << *problem << "\n";
        return 1;
    }
    // The sweep's grid, every point of it held by the window, before any output file is touched.
    std::optional<backtest::SweepGrid> grid;
    if (!o.sweep.empty()) {
        const RulesWith rulesWith = [&](const std::string& setting) {
            std::vector<std::string> sets = o.window;
            sets.push_back(setting);
            return RulesOfFreshWindow(o.lottery, settingsFile, sets,
                                      std::span<const backtest::Draw>(draws.data(), history), afterStop);
        };
        std::string error;
        grid = ParseSweep(o.sweep, rules, rulesWith, error);
        if (!grid) {
            err << "zephrin-backtest: " << error << "\n";
            return 1;
        }
        // A stop-loss typed by hand is kept in every row, as the single run keeps it.
        grid->keepLowerLimit = std::any_of(o.window.begin(), o.window.end(), [](const std::string& set) {
            return set.rfind("Textxia=", 0) == 0;
        });
    }
    platform::fs::DiskFiles files(u".");
    for (const std::string* path : {&o.csv, &o.json, &o.records, &o.png}) {
        if (path->empty())
            continue;
        if (const auto problem = UnwritableOutput(files, *path)) {
            err << "zephrin-backtest: " << *problem << "\n";
            return 1;
        }
    }

    const std::vector<std::uint64_t> seeds = backtest::SeedRange(o.firstSeed, o.seeds);
    backtest::RunOptions run;
    run.replay.equityEvery = std::max<std::size_t>(1, (draws.size() - history) / 500);
    std::mutex shown;
    auto lastShown = std::chrono::steady_clock::now();
    run.progress = [&](std::size_t done, std::size_t total) {
        if (o.quiet)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown < std::chrono::milliseconds(250) && done != total)
            return;
        lastShown = now;
        char text[64];
        std::snprintf(text, sizeof text, "\rseeds %zu/%zu", done, total);
        err << text << (done == total ? "\n" : "") << std::flush;
    };

    const auto started = std::chrono::steady_clock::now();
    Json json;
    json["lottery"] = ToUtf8(lottery.displayName);
    json["feed"] = feed;
    json["from"] = first;
    json["to"] = last;
    json["draws"] = draws.size() - history;
    json["historyDraws"] = history;
    json["missingIssues"] = missing;
    {
        // The rules as replayed, after the start-up's window, the file and --set.
        Json r;
        std::vector<std::string> sequence;
        for (const Text& entry : rules.stakeSequence)
            sequence.push_back(ToUtf8(entry));
        r["Tbts"] = sequence;
        r["Text6"] = rules.digitCount;
        r["unit"] = rules.unitDivisor;
        r["Text5"] = ToUtf8(rules.baseMultiplier.toText());
        r["Tjiangjin"] = ToUtf8(rules.prize.toText());
        r["Tyczq"] = rules.refreshPeriod;
        r["Textshang"] = ToUtf8(rules.upperLimit.toText());
        r["Textxia"] = ToUtf8(rules.lowerLimit.toText());
        r["Txtcishu"] = rules.plannedWins;
        r["Tjiange"] = rules.statWindow;
        r["Combo1"] = rules.position;
        r["Check3"] = rules.sameNumberStops;
        r["Tgua"] = ToUtf8(rules.missTrail);
        json["rules"] = r;
    }

    // The CSV file's text: a row per seed, or with a sweep a row per point of its grid.
    const bool wantCsv = !o.csv.empty();
    std::ostringstream csv;
    std::vector<backtest::SeedResult> results;
    std::vector<backtest::SweepRow> rows;
    if (grid) {
        // The sweep's table as CSV, one row per grid point.
        if (wantCsv) {
            csv << "stake_sequence,digit_count,refresh_period,seeds";
            for (const char* figure : {"profit", "drawdown"})
                for (const char* p : {"p5", "p25", "p50", "p75", "p95"})
                    csv << "," << figure << "_" << p;
            csv << ",stop_loss_share,bankroll_for_95,mean_profit\n";
        }
        rows = backtest::Sweep(rules, *grid, draws, history, seeds, run);
        char line[256];
        out << "stake sequence            digits tyczq  profit p50  drawdown p95  stop-loss  bankroll 95%\n";
        Json table = Json::array();
        for (const backtest::SweepRow& row : rows) {
            std::snprintf(line, sizeof line, "%-25s %6d %5d %11.4f %13.4f %9.1f%% %13.4f\n",
                          ToUtf8(row.stakeSequence).c_str(), row.digitCount, row.refreshPeriod,
                          row.summary.profit.p50, row.summary.drawdown.p95, row.summary.stopLossShare * 100,
                          row.summary.bankrollFor95);
            out << line;
            if (wantCsv) {
                const backtest::Summary& m = row.summary;
                csv << CsvField(ToUtf8(row.stakeSequence)) << "," << row.digitCount << ","
                    << row.refreshPeriod << "," << m.seeds;
                for (const backtest::Percentiles* p : {&m.profit, &m.drawdown})
                    for (double v : {p->p5, p->p25, p->p50, p->p75, p->p95})
                        csv << "," << Fixed4(v);
                csv << "," << Fixed4(m.stopLossShare) << "," << Fixed4(m.bankrollFor95) << ","
                    << Fixed4(m.meanProfit) << "\n";
            }
            Json j = SummaryJson(row.summary);
            j["stakeSequence"] = ToUtf8(row.stakeSequence);
            j["digitCount"] = row.digitCount;
            j["refreshPeriod"] = row.refreshPeriod;
            table.push_back(j);
        }
        json["sweep"] = table;
    } else {
        results = backtest::ReplaySeeds(rules, draws, history, seeds, run);
        const backtest::Summary summary = backtest::Summarise(results);
        out << ToUtf8(lottery.displayName) << " " << first << " .. " << last << ", " << draws.size() - history
            << " draws, " << results.size() << " seeds\n";
        PrintSummary(out, summary);
        std::int64_t failures = 0;
        std::size_t seedsFailing = 0;
        for (const backtest::SeedResult& r : results) {
            failures += r.settlementFailures;
            seedsFailing += r.settlementFailures > 0 ? 1 : 0;
        }
        out << "settlement failures " << failures << " (in " << seedsFailing << " seeds)\n";
        json["summary"] = SummaryJson(summary);
        json["summary"]["settlementFailures"] = failures;
        Json perSeed = Json::array();
        if (wantCsv) {
            csv << "seed,final_profit,lowest_profit,max_drawdown,max_drawdown_issue,longest_miss_streak,"
                   "highest_stage,sequence_run_outs,settlement_failures,bets,hits,misses,ended";
            for (const char* name : kStopNames)
                csv << ",stops_" << name;
            csv << "\n";
        }
        for (const backtest::SeedResult& r : results) {
            // Every seed's equity curve is large: built only for a JSON file asked for.
            if (!o.json.empty()) {
                Json j{{"seed", r.seed},
                       {"finalProfit", r.finalProfit.toDouble()},
                       {"lowestProfit", r.lowestProfit.toDouble()},
                       {"maxDrawdown", r.maxDrawdown.toDouble()},
                       {"maxDrawdownIssue", ToUtf8(r.maxDrawdownIssue)},
                       {"longestMissStreak", r.longestMissStreak},
                       {"highestStage", r.highestStage},
                       {"sequenceRunOuts", r.sequenceRunOuts},
                       {"settlementFailures", r.settlementFailures},
                       {"bets", r.betsPlaced},
                       {"hits", r.hits},
                       {"misses", r.misses},
                       {"ended", r.ended}};
                Json stops = Json::object();
                for (std::size_t i = 0; i < backtest::kStopReasonCount; ++i)
                    stops[kStopNames[i]] = r.stops[i];
                j["stops"] = stops;
                Json equity = Json::array();
                for (const backtest::EquityPoint& p : r.equity)
                    equity.push_back(Json::array({p.draw, p.profit}));
                j["equity"] = equity;
                perSeed.push_back(j);
            }
            if (wantCsv) {
                csv << r.seed << "," << ToUtf8(r.finalProfit.toText()) << ","
                    << ToUtf8(r.lowestProfit.toText()) << "," << ToUtf8(r.maxDrawdown.toText()) << ","
                    << ToUtf8(r.maxDrawdownIssue) << "," << r.longestMissStreak << "," << r.highestStage
                    << "," << r.sequenceRunOuts << "," << r.settlementFailures << "," << r.betsPlaced << ","
                    << r.hits << "," << r.misses << "," << (r.ended ? 1 : 0);
                for (const std::int32_t n : r.stops)
                    csv << "," << n;
                csv << "\n";
            }
        }
        json["seeds"] = perSeed;
    }
    // Each file is written whole beside its name and renamed over it.
    auto write = [&](const std::string& path, const std::string& bytes) {
        if (files.replaceAtomically(FromUtf8(path), bytes))
            return true;
        err << "zephrin-backtest: " << path << " cannot be written\n";
        return false;
    };
    if (wantCsv && !write(o.csv, csv.str()))
        return 1;
    json["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!o.json.empty() && !write(o.json, json.dump() + "\n"))
        return 1;
    if (!o.records.empty()) {
        backtest::ReplayOptions replay;
        replay.keepRecordLines = true;
        replay.equityEvery = 0;
        const backtest::SeedResult one = backtest::ReplaySeed(rules, draws, history, o.firstSeed, replay);
        std::string text;
        for (const Text& line : one.recordLines)
            text += ToUtf8(line) + "\n";
        if (!write(o.records, text))
            return 1;
    }
    if (!o.png.empty())
        return WriteCharts(o.png, results, rows, err);
    return 0;
}

} // namespace tessaly::cli
