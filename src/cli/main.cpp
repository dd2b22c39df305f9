// zephrin-backtest: the draw store filled from the draw service or a CSV file, and the user's
// rules replayed over its draws for many seeds. Progress goes to standard error, results to
// standard output and the files named.

#include "base/text.h"
#include "cli/cli_options.h"
#include "cli/run.h"
#include "drawstore/csv_import.h"
#include "drawstore/draw_store.h"
#include "drawstore/fill.h"
#include "platform/curl/curl_http.h"
#include "platform/fs/disk_files.h"
#include "window/deployment.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

using namespace tessaly;

namespace {

// Set by the signal handler and handed to the fill by address. It has static storage, so the
// pointer stays valid for the whole run.
std::atomic<bool> gCancel{false};

// Only stores a flag, because very little else is permitted inside a signal handler; printing and
// closing down are left to the normal flow.
extern "C" void OnSignal(int)
{
    gCancel.store(true);
}

// The tm fields count years from 1900 and months from 0, hence the two corrections: 124 and 2
// become 2024 and 3.
LocalDateTime LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return LocalDateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec,
                         0};
}

// Follows the Linux link to the running executable, so the result does not depend on the directory
// the user started from. If the link cannot be read, the current directory is used.
std::string ProgramDir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The key from a file of the user's (its first line, trimmed); never from the command line,
// where every user of the machine could read it.
std::optional<std::string> ReadKeyFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    // An empty file fails here like an unreadable one, while a blank first line succeeds and gives
    // an empty key.
    if (!in || !std::getline(in, line))
        return std::nullopt;
    // Trimming works on UTF-16, hence the round trip. It also removes the carriage return of a CR
    // LF file and a leading byte-order mark.
    return ToUtf8(TrimWhiteSpace(FromUtf8(line)));
}

int Fetch(const cli::Options& o, drawstore::DrawStore& store)
{
    platform::fs::DiskFiles files(FromUtf8(ProgramDir()));
    const window::Deployment deploy = window::LoadDeployment(files);
    // Problems in the deployment settings are shown but do not stop the fetch.
    for (const Text& problem : deploy.problems)
        std::cerr << "zephrin-backtest: " << ToUtf8(problem) << "\n";
    std::string key = ToUtf8(deploy.defaultAccessKey);
    if (!o.keyFile.empty()) {
        const auto fromFile = ReadKeyFile(o.keyFile);
        // A key file that was named but cannot be read ends the command; there is no falling back
        // to the default key.
        if (!fromFile) {
            std::cerr << "zephrin-backtest: the key file cannot be read: " << o.keyFile << "\n";
            return 1;
        }
        key = *fromFile;
    }
    platform::curl::CurlOptions curl;
    curl.caFile = ToUtf8(deploy.caFile);
    curl.connectTimeoutMs = deploy.connectTimeoutMs;
    curl.requestTimeoutMs = deploy.requestTimeoutMs;
    platform::curl::CurlHttp http(curl);

    drawstore::FillOptions fill;
    fill.lottery = o.lottery;
    // Reading both dates without a test relies on ParseOptions, which refuses a fetch that lacks
    // either.
    fill.from = *o.from;
    fill.to = *o.to;
    fill.baseUrl = ToUtf8(deploy.drawServiceBaseUrl);
    fill.accessKey = key;
    fill.requestsPerSecond = o.rate;
    fill.attempts = o.attempts;
    fill.now = LocalNow();
    fill.cancel = &gCancel;
    // From here on an interrupt or a termination request sets gCancel instead of ending the
    // process at once, so the report below can still be printed.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    drawstore::RequestPacer pacer(o.rate);
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // Set one second back, so that on a terminal, with its 200 ms limit, the first progress call
    // already shows.
    auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    auto show = [&](const drawstore::FillProgress& p) {
        const auto now = std::chrono::steady_clock::now();
        // Limits output to one update per 200 ms on a terminal, or per 5 s in a log. The last
        // state, where done equals total, is shown regardless of the time, but --quiet silences
        // everything.
        if (o.quiet ||
            (now - lastShown < std::chrono::milliseconds(terminal ? 200 : 5000) && p.done != p.total))
            return;
        lastShown = now;
        // On a terminal the carriage return redraws the same line; elsewhere each update gets its
        // own line.
        std::cerr << (terminal ? "\r" : "") << drawstore::ProgressBar(p) << (terminal ? "" : "\n")
                  << std::flush;
    };
    const drawstore::FillReport report = drawstore::FillFromService(store, http, fill, pacer, show);
    // Ends the redrawn progress line so that the next message starts on a fresh one.
    if (terminal && !o.quiet)
        std::cerr << "\n";
    std::cout << "issues " << report.planned << ", already stored " << report.skipped << ", stored "
              << report.stored << ", missing " << report.failed.size() << ", requests " << report.requests;
    if (report.notYetDrawn)
        std::cout << ", not yet drawn " << report.notYetDrawn;
    std::cout << "\n";
    // Lists at most 50 issues and sums up the others: with 53 missing, the last line speaks of 3
    // more.
    for (std::size_t i = 0; i < report.failed.size() && i < 50; ++i)
        std::cerr << "zephrin-backtest: no usable draw for issue " << report.failed[i] << "\n";
    if (report.failed.size() > 50)
        std::cerr << "zephrin-backtest: ... and " << report.failed.size() - 50 << " more issues\n";
    // The order decides the exit code: a store error gives 1 even if the run was also cancelled,
    // and a cancelled run gives 130 even if issues are missing.
    if (!report.error.empty()) {
        std::cerr << "zephrin-backtest: the store refused a draw: " << report.error << "\n";
        return 1;
    }
    if (report.cancelled) {
        std::cerr << "zephrin-backtest: stopped; run again to go on\n";
        // The shell convention of 128 plus the signal number, here 2 for SIGINT; a stop by SIGTERM
        // returns the same code.
        return 130;
    }
    // 2 tells a script that the run finished but some issues have no draw.
    return report.failed.empty() ? 0 : 2;
}

int Import(const cli::Options& o, drawstore::DrawStore& store)
{
    const window::LotteryRow& lottery = window::LotteryCatalogue().at(o.lottery);
    const drawstore::ImportReport report =
        drawstore::ImportCsvFile(store, o.importFile, lottery, drawstore::ImportOptions{o.replace});
    for (const drawstore::CsvProblem& p : report.problems)
        std::cerr << o.importFile << ":" << p.line << ": " << p.reason << "\n";
    if (report.badRows > report.problems.size())
        std::cerr << o.importFile << ": " << report.badRows - report.problems.size() << " more bad rows\n";
    for (const drawstore::ImportConflict& c : report.conflicts)
        std::cerr << o.importFile << ":" << c.line << ": issue " << c.issue << " is stored with the digits "
                  << c.storedDigits << " (from " << c.storedSource << "), the file gives " << c.fileDigits
                  << (o.replace ? "; replaced" : "") << "\n";
    if (report.conflictCount > report.conflicts.size())
        std::cerr << o.importFile << ": " << report.conflictCount - report.conflicts.size()
                  << " more rows with other digits than the store's\n";
    if (!report.error.empty()) {
        std::cerr << "zephrin-backtest: " << report.error << "\n";
        return 1;
    }
    std::cout << "imported " << report.added + report.replaced + report.unchanged << " draws, skipped "
              << report.badRows << " bad rows";
    if (report.replaced > 0)
        std::cout << ", replaced the digits of " << report.replaced << " stored draws";
    std::cout << "\n";
    return report.badRows == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    const cli::Parsed parsed = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "zephrin-backtest: " << parsed.error << "\n" << cli::Usage();
        return 64;
    }
    const cli::Options& o = *parsed.options;
    if (o.command == cli::Command::Help) {
        std::cout << cli::Usage();
        return 0;
    }
    std::string error;
    const std::filesystem::path path =
        o.store.empty() ? drawstore::DefaultStorePath() : std::filesystem::path(o.store);
    const auto store = drawstore::DrawStore::Open(path, error);
    if (!store) {
        std::cerr << "zephrin-backtest: " << error << "\n";
        return 1;
    }
    // A store that cannot give every row asked for fails the command, never replays part of it.
    try {
        switch (o.command) {
        case cli::Command::Fetch:
            return Fetch(o, *store);
        case cli::Command::Import:
            return Import(o, *store);
        default:
            return cli::RunBacktest(o, *store, std::cout, std::cerr);
        }
    } catch (const drawstore::StoreError& e) {
        std::cerr << "zephrin-backtest: " << e.what() << "\n";
        return 1;
    }
}
