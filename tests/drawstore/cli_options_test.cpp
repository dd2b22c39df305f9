/*
 * Checks how argument lists become a Parsed value, which holds either options or an error text.
 * One test reads a run, a fetch and an import and compares chosen fields; the other feeds lists
 * that must leave the options empty and give a reason. ParseOptions is the one function called, so
 * no store is opened and no replay starts.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace tessaly::cli {
namespace {

TEST(BacktestCommandLine, TheRunWithItsOutputsAndTheStoreCommands)
{
    // No command word comes first, so the result must be Command::Run. --from takes its value from
    // the next argument and --to carries it after an equals sign; both spellings have to work in
    // one list.
    const Parsed run =
        ParseOptions({"--lottery", "HN300", "--from", "2026-12-20", "--to=2026-12-21", "--seeds", "1000",
                      "--settings", "shezhi2.ini", "--set", "Tyczq=5", "--csv", "o.csv", "--json", "o.json",
                      "--png", "o.png", "--sweep", "digits=4,5"});
    ASSERT_TRUE(run.options) << run.error;
    EXPECT_EQ(run.options->command, Command::Run);
    // A lottery given by name ends up as its number: HN300 becomes 2.
    EXPECT_EQ(run.options->lottery, 2u);
    EXPECT_EQ(run.options->to, (Date{2026, 12, 21}));
    EXPECT_EQ(run.options->seeds, 1000u);
    EXPECT_EQ(run.options->window, std::vector<std::string>{"Tyczq=5"});
    EXPECT_EQ(run.options->png, "o.png");
    EXPECT_EQ(run.options->sweep, "digits=4,5");

    const Parsed fetch = ParseOptions({"fetch", "--lottery", "0", "--from", "2026-12-20", "--to",
                                       "2026-12-20", "--rate", "20", "--store", "/tmp/s.sqlite"});
    ASSERT_TRUE(fetch.options) << fetch.error;
    EXPECT_EQ(fetch.options->command, Command::Fetch);
    EXPECT_EQ(fetch.options->rate, 20);
    EXPECT_EQ(fetch.options->store, "/tmp/s.sqlite");

    // The file to import has no flag of its own; it is the bare argument left after the lottery.
    const Parsed import = ParseOptions({"import", "--lottery", "HN60", "draws.csv"});
    ASSERT_TRUE(import.options) << import.error;
    EXPECT_EQ(import.options->importFile, "draws.csv");
}

TEST(BacktestCommandLine, RefusesWhatWouldRunSomethingElse)
{
    // A list is meant to break one rule, so its refusal points to that rule. The seed counts 0 and
    // 10001 are refused, while the 1000 above is accepted.
    const std::vector<std::vector<std::string>> bad{
        {"--from", "2026-12-20", "--to", "2026-12-21"},                    // no lottery
        {"--lottery", "12", "--from", "2026-12-20", "--to", "2026-12-21"}, // no such lottery
        {"--lottery", "0", "--from", "2026-12-21", "--to", "2026-12-20"},  // backwards
        {"--lottery", "0", "--from", "2026-12-20"},                        // no end
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--seeds", "0"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--seeds", "10001"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--rate", "0"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--bogus", "1"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--csv"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--after-stop", "later"},
        {"--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "--after-stop", "restart:-3"},
        {"import", "--lottery", "0"},
        {"fetch", "--lottery", "0", "--from", "2026-12-20", "--to", "2026-12-20", "stray"},
    };
    for (const auto& args : bad) {
        const Parsed p = ParseOptions(args);
        EXPECT_FALSE(p.options) << args.back();
        EXPECT_FALSE(p.error.empty());
    }
}

} // namespace
} // namespace tessaly::cli
