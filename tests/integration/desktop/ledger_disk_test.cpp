// The ledger file on the real disk: rows appended through the real adapter in
// $XDG_DATA_HOME/zephrin/ledger, a file cut at a random byte repaired by the next append, and
// the result read back by Python's csv module, as a spreadsheet user's tools would.
#include "base/convert.h"
#include "platform/fs/disk_data_files.h"
#include "stake/ledger_file.h"
#include "support/sim_app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

// Rows differ only in the issue: Row(7) has "20240315-0007". The other fields are repeated in the
// expected line at the end of the test, so both must change together.
stake::LedgerRow Row(int n)
{
    stake::LedgerRow r;
    r.lottery = u"越南河内一分彩";
    r.issue = u"20240315-" + FormatFourDigits(n);
    r.drawTime = u"12:00:00";
    r.drawnDigits = u"15826";
    r.position = u"万";
    r.digitsBet = u"13579";
    r.digitCount = u"5";
    r.multiplier = u"0001";
    r.unit = u"元";
    r.amount = u"9.7000";
    r.profitAfter = u"9.7000";
    r.hitOrMiss = u"中01";
    r.dry = u"0";
    r.pendingThenSettled = u"0";
    return r;
}

/// Python's csv module's view of the file: one line per row, the fields joined by '|'.
std::string ReadWithPython(const fs::path& file)
{
    // With newline='' the csv module sees the file's line ends unchanged. The fields are joined
    // without quoting, so no test field may contain '|' or a line break.
    const std::string script = "import csv,sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    for row in csv.reader(f):\n"
                               "        print('|'.join(row))\n";
    const fs::path scriptFile = file.parent_path() / "read.py";
    // The stream is a temporary, closed at the end of the statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(scriptFile) << script;
    // Both paths are the test's own temporary folder: no outside text reaches the command.
    const std::string command = "python3 '" + scriptFile.string() + "' '" + file.string() + "'";
    std::string out;
    // If the command cannot be started the result is empty, and the caller's check on the number
    // of lines fails.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        // The exit status is known only after pclose. On failure the marked text takes the place
        // of the rows, so the heading cannot match by chance.
        if (::pclose(p) != 0)
            return "python failed: " + out;
    }
    return out;
}

TEST(LedgerDisk, ACutFileIsRepairedAndLoadsInPythonsCsv)
{
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const fs::path home = fs::temp_directory_path() / ("tessaly-ledger-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);

    SimApp t;
    t.selectLottery(0);
    platform::fs::DiskDataFiles disk;
    platform::sim::SimPlatform& s = t.sim;
    platform::Services services{s.clock,    s.loop,  s.http,    s.input,  s.windowing, s.clipboard, s.shell,
                                s.keystore, s.files, s.dialogs, s.sound,  s.random,    s.instance,  s.trace,
                                s.stop,     s.probe, s.state,   s.marker, disk};
    window::App app{t.form, services, t.deploy};
    for (int n = 1; n <= 20; ++n)
        ASSERT_TRUE(stake::AppendLedgerRow(app, Row(n)));
    const fs::path file = home / "zephrin" / "ledger" / "HN60-20240315.csv";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);

    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto size = fs::file_size(file);
    const auto cut = std::uniform_int_distribution<std::uintmax_t>(0, size - 1)(random);
    SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(size));
    fs::resize_file(file, cut);
    ASSERT_TRUE(stake::AppendLedgerRow(app, Row(99)));

    std::istringstream rows(ReadWithPython(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "lottery|issue|draw_time|drawn_digits|position|digits_bet|digit_count|multiplier|unit|"
              "amount|profit_after|hit_or_miss|dry|pending_then_settled|page");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string issue =
            i + 1 == lines.size() ? "0099" : (i < 10 ? "000" : "00") + std::to_string(i);
        EXPECT_EQ(lines[i], "越南河内一分彩|20240315-" + issue +
                                "|12:00:00|15826|万|13579|5|0001|元|9.7000|9.7000|中01|0|0|")
            << "row " << i;
    }
    fs::remove_all(home);
}

} // namespace
} // namespace tessaly::testing
