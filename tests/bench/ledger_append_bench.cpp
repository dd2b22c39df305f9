// One ledger row appended to the day's file on the real disk, flushed with fsync: what each
// settlement adds to the window thread's work. The file grows to a day's 1440 rows and starts
// again, so the figure covers a day's range of sizes.
#include "base/convert.h"
#include "platform/fs/disk_data_files.h"
#include "stake/ledger_file.h"
#include "support/sim_app.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

void BM_LedgerAppendFsync(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("tessaly-ledger-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    tessaly::testing::SimApp t;
    t.selectLottery(0);
    tessaly::platform::fs::DiskDataFiles disk;
    auto& s = t.sim;
    tessaly::platform::Services services{s.clock,     s.loop,   s.http,     s.input, s.windowing,
                                         s.clipboard, s.shell,  s.keystore, s.files, s.dialogs,
                                         s.sound,     s.random, s.instance, s.trace, s.stop,
                                         s.probe,     s.state,  s.marker,   disk};
    tessaly::window::App app{t.form, services, t.deploy};
    tessaly::stake::LedgerRow row;
    row.lottery = u"越南河内一分彩";
    row.drawTime = u"12:00:00";
    row.drawnDigits = u"15826";
    row.hitOrMiss = u"中01";
    int n = 0;
    for (auto _ : state) {
        row.issue = u"20240315-" + tessaly::FormatFourDigits(n % 1440 + 1);
        if (n % 1440 == 0)
            fs::remove_all(home / "zephrin");
        benchmark::DoNotOptimize(tessaly::stake::AppendLedgerRow(app, row));
        ++n;
    }
    fs::remove_all(home);
}
BENCHMARK(BM_LedgerAppendFsync)->Unit(benchmark::kMicrosecond);

} // namespace
