// tessaly-sandbox: the outside world of Zephrin on loopback. See --help.

#include "certs.h"
#include "draws.h"
#include "sandbox.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <vector>

namespace {

namespace sb = tessaly::sandbox;

constexpr const char* kUsage = R"(Usage: tessaly-sandbox [options]

Stands in, on 127.0.0.1 only, for everything outside Zephrin:
  - the draw-results service over HTTPS:  GET /{key}/{issue}{feed}
    feeds /HN60.json /TXFFC.json /HN300.json /RB60.json /XG60.json /QQFFC.json /YN60.json
          /QIQFFC.json /BTCFFC.json /YN300.json /CQFFC.json /BABTCFFC.json
    (HN300 and YN300 draw every five minutes, the rest every minute; issues yyyymmdd-NNNN)
  - the betting page, the plan page and both side by side, over plain HTTP on the page port
    (and over HTTPS too): /bet /plan /desk
  - control and record endpoints on both ports:
    POST /control/fault?kind=K[&ms=N][&count=N]   GET /control/fault   GET /control/stats
    POST /control/plan?text=1,3,5,7,9           POST /control/publish-delay?ms=N
    POST /control/page-fault?kind=K[&amount=N]  GET /control/page-fault   (the betting page's
      faults: overlay, scroll (px, 30), zoom (percent, 125), disabled, refuse, slow-bet (ms,
      2000), none)
    GET /bet/record   POST /bet/reset   GET /bet/layout[?format=points]   GET /plan/layout
    GET /test/repeat?text=T&times=N&chunk=B   GET /test/bytes?n=N[&chunked=1]   GET /test/status?code=N
    GET /test/headers (the request headers as JSON)

On start it makes a test CA and a server certificate for IP 127.0.0.1 and DNS localhost, and
prints, one per line and flushed: port=N, page_port=N, ca=PATH, state_dir=PATH,
base_url=https://127.0.0.1:N/, then ready. SIGTERM or SIGINT stops it.

Options:
  --port N                  HTTPS port (draw service); 0 = a free port (default 0)
  --page-port N             plain HTTP port (pages, control); 0 = a free port (default 0)
  --state-dir DIR           where the certificates go (default: a fresh temporary folder,
                            removed at exit)
  --key K                   an accepted access key; repeatable; the first --key replaces the
                            default K0c4f1b7e3a5b9f
  --publish-delay-ms N      an issue is published N ms after its draw time (default 1500)
  --fault KIND[:MS]         spoil every draw answer: )"
                               "@FAULTS@"
                               R"(
  --plan TEXT               what the plan page copies (default 1,3,5,7,9)
  --cert-start-days-ago N   certificates valid from N days ago (default 1)
  --cert-valid-days N       ... until N days from now (default 30)
  --page-dir DIR            serve desk.html from DIR instead of the built-in copy
  --exit-with-parent        stop when the process that started the sandbox ends
  --help                    this text
)";

void PrintUsage(std::ostream& out)
{
    std::string usage = kUsage;
    const std::string marker = "@FAULTS@";
    // The marker has to stay in kUsage: without it, find returns npos and replace throws
    // std::out_of_range.
    usage.replace(usage.find(marker), marker.size(), sb::FaultNames());
    out << usage;
}

// Accepts the text only if stol used all of it: "12x" stops after two characters of three and
// gives false, though value already holds 12. Text without digits or beyond the range of long
// makes stol throw, which also ends as false. Callers must not use value after false.
bool ParseLong(std::string_view text, long& value)
{
    try {
        std::size_t used = 0;
        value = std::stol(std::string(text), &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    sb::Config config;
    sb::CertificateTimes times;
    long httpsPort = 0, pagePort = 0;
    std::string stateDir;
    bool keysGiven = false, exitWithParent = false;

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument and moves i past it, so the loop doesn't read it as an option.
        // Whatever follows counts as the value: after --key, "--plan" becomes a key. A missing
        // value ends the process with status 2.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size()) {
                std::cerr << "tessaly-sandbox: " << arg << " needs a value\n";
                std::exit(2);
            }
            return args[++i];
        };
        // Both bounds are allowed values. They also keep the casts of the ports and the delay to
        // int from losing anything.
        auto number = [&](long low, long high) {
            const std::string_view text = value();
            long n = 0;
            if (!ParseLong(text, n) || n < low || n > high) {
                std::cerr << "tessaly-sandbox: " << arg << " takes a number from " << low << " to " << high
                          << "\n";
                std::exit(2);
            }
            return n;
        };
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        } else if (arg == "--port") {
            httpsPort = number(0, 65535);
        } else if (arg == "--page-port") {
            pagePort = number(0, 65535);
        } else if (arg == "--state-dir") {
            stateDir = value();
        } else if (arg == "--key") {
            if (!keysGiven) {
                config.keys.clear();
                keysGiven = true;
            }
            config.keys.emplace_back(value());
        } else if (arg == "--publish-delay-ms") {
            config.publishDelayMs = static_cast<int>(number(0, 86'400'000));
        } else if (arg == "--fault") {
            // The fault's setAt is taken here, while parsing, so the time of a "down:5000" is
            // already running while the certificates are made.
            const auto fault = sb::ParseFaultFlag(value());
            if (!fault) {
                std::cerr << "tessaly-sandbox: --fault takes KIND[:MS], KIND one of " << sb::FaultNames()
                          << "\n";
                return 2;
            }
            config.fault = *fault;
        } else if (arg == "--plan") {
            config.plan = value();
        } else if (arg == "--cert-start-days-ago") {
            times.startDaysAgo = number(0, 36500);
        } else if (arg == "--cert-valid-days") {
            times.validDays = number(1, 36500);
        } else if (arg == "--page-dir") {
            config.pageDir = value();
        } else if (arg == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            std::cerr << "tessaly-sandbox: unknown option " << arg << " (see --help)\n";
            return 2;
        }
    }

    if (exitWithParent) {
        // Asks the kernel for a SIGTERM when the parent ends, so this way of stopping goes through
        // the same sigwait and cleanup as the others.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
    // Signals are taken by sigwait below; the server threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This must come before the server threads start. A thread with the signals unblocked could
    // take one by its default action, which ends the process with the temporary folder left
    // behind. A signal that comes later during setup stays pending, and sigwait then returns at
    // once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up in mid-answer now makes the write fail instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    bool ownStateDir = false;
    std::error_code ec;
    if (stateDir.empty()) {
        // mkdtemp writes the final name over the six X's, so the pattern must be a writable
        // string; it holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tessaly-sandbox.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "tessaly-sandbox: cannot make a state folder\n";
            return 1;
        }
        stateDir = pattern;
        ownStateDir = true;
    } else {
        std::filesystem::create_directories(stateDir, ec);
    }
    stateDir = std::filesystem::absolute(stateDir, ec).string();

    int status = 0;
    {
        // The block destroys the sandbox first, then the certificates it was built from, and both
        // before the folder goes. Failures set status instead of returning, so they reach the
        // removal below too.
        auto certs = sb::MakeCertificates(stateDir, times);
        if (!certs) {
            status = 1;
        } else {
            sb::Sandbox sandbox(config, *certs);
            if (!sandbox.bind(static_cast<int>(httpsPort), static_cast<int>(pagePort))) {
                std::cerr << "tessaly-sandbox: cannot listen on 127.0.0.1 (port taken?)\n";
                status = 1;
            } else {
                sandbox.start();
                // The ports are read back from the sandbox because a requested 0 has become a real
                // port by now. "ready" comes last, and endl flushes it all for a reader on a pipe.
                std::cout << "port=" << sandbox.httpsPort() << "\n"
                          << "page_port=" << sandbox.pagePort() << "\n"
                          << "ca=" << certs->caPemPath << "\n"
                          << "state_dir=" << stateDir << "\n"
                          << "base_url=https://127.0.0.1:" << sandbox.httpsPort() << "/\n"
                          << "ready" << std::endl;
                int signal = 0;
                sigwait(&stopSignals, &signal);
                sandbox.stop();
            }
        }
    }
    // Only a folder made here is removed; one named by --state-dir stays with its contents.
    if (ownStateDir) {
        std::filesystem::remove_all(stateDir, ec);
    }
    return status;
}
