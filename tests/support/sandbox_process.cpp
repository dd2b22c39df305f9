/*
 * Runs the sandbox binary as a child process and talks to it over loopback. The constructor spawns
 * the child with its standard output on a pipe and parses key=value lines until "ready", which
 * fills the ports, CA path and state directory that the URL builders and requests use. A failed
 * start does not throw: it leaves a message in error_ and an object that is not running. Each
 * request builds its own client, so calls share no connection. The destructor and a start that
 * never became ready both end the child through stop().
 */
#include "support/sandbox_process.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tessaly::testsupport {

namespace {

// A result without a response becomes the default reply with status 0, so callers can tell a
// failed connection from an HTTP error such as 404, which keeps its status and body.
HttpReply ToReply(const httplib::Result& result)
{
    if (!result) {
        return {};
    }
    return HttpReply{result->status, result->body};
}

// A template because the plain and the TLS client are separate types here. The limit applies to
// connecting, reading and writing separately, so a whole call can take longer than the timeout.
template <typename Client> void SetTimeouts(Client& client, std::chrono::milliseconds timeout)
{
    const auto sec = static_cast<time_t>(timeout.count() / 1000);
    // The remainder below a second, in microseconds: 1500 ms gives 1 s and 500000 µs.
    const auto usec = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
}

} // namespace

std::string SandboxProcess::binaryPath()
{
    // An empty variable counts as unset and falls back to the path compiled in.
    if (const char* path = std::getenv("TESSALY_SANDBOX"); path != nullptr && *path != '\0') {
        return path;
    }
    return TESSALY_SANDBOX_PATH;
}

SandboxProcess::SandboxProcess(SandboxOptions options)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the duplicate made on standard
    // output below does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    const std::string binary = binaryPath();
    std::vector<std::string> args{binary, "--exit-with-parent"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The extra variables replace inherited ones of the same name.
    std::vector<std::string> envStrings(options.env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The "=" stays part of the name, so an extra TZ=UTC replaces TZ but leaves TZDIR alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(options.env.begin(), options.env.end(),
                         [&](const std::string& v) { return v.starts_with(name); })) {
            envStrings.push_back(entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, the read below would never see end of file if the
    // child died early.
    close(out[1]);
    // posix_spawn returns the error number itself. Resetting pid_ keeps stop() from signalling an
    // unspecified id.
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        error_ = "cannot start " + binary + ": " + std::strerror(spawned);
        return;
    }

    // Read key=value lines up to "ready".
    const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
    std::string pending;
    while (!ready_) {
        // Measured against one fixed deadline, so output that trickles in cannot prolong the
        // start.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            error_ = "the sandbox did not report ready in time";
            break;
        }
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            error_ = "the sandbox ended before it was ready";
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // A read may end in the middle of a line; the tail waits in pending until its newline
        // arrives.
        for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            const auto eq = line.find('=');
            const std::string key = line.substr(0, eq),
                              value = eq == std::string::npos ? "" : line.substr(eq + 1);
            if (line == "ready") {
                ready_ = true;
            } else if (key == "port") {
                port_ = std::atoi(value.c_str());
            } else if (key == "page_port") {
                pagePort_ = std::atoi(value.c_str());
            } else if (key == "ca") {
                caFile_ = value;
            } else if (key == "state_dir") {
                stateDir_ = value;
            }
        }
    }
    // Later output is not read; closing our end is harmless, as the sandbox prints nothing more
    // (and ignores SIGPIPE).
    close(out[0]);
    if (!ready_) {
        stop();
    }
}

SandboxProcess::~SandboxProcess()
{
    stop();
}

void SandboxProcess::stop()
{
    // Also protects kill below, where 0 or -1 would address a group of processes instead of one
    // child.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie behind.
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The id may be reused once the child is reaped, so it is forgotten here and a second call
    // does nothing.
    pid_ = -1;
    ready_ = false;
}

std::string SandboxProcess::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string SandboxProcess::pageUrl(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(pagePort_) + std::string(path);
}

HttpReply SandboxProcess::get(const std::string& path, std::chrono::milliseconds timeout) const
{
    httplib::Client client("127.0.0.1", pagePort_);
    SetTimeouts(client, timeout);
    return ToReply(client.Get(path));
}

HttpReply SandboxProcess::post(const std::string& path, const std::string& body) const
{
    httplib::Client client("127.0.0.1", pagePort_);
    SetTimeouts(client, std::chrono::seconds(5));
    return ToReply(client.Post(path, body, "application/json"));
}

HttpReply SandboxProcess::getHttps(const std::string& path, std::chrono::milliseconds timeout) const
{
    httplib::SSLClient client("127.0.0.1", port_);
    // The server certificate is checked against the CA file the sandbox reported; if the check
    // fails, the reply has status 0.
    client.set_ca_cert_path(caFile_.c_str());
    client.enable_server_certificate_verification(true);
    SetTimeouts(client, timeout);
    return ToReply(client.Get(path));
}

// The kind goes into the query unescaped, so it must hold only characters valid there. True means
// that the control page answered with a 2xx status.
bool SandboxProcess::setFault(std::string_view kind, int ms, int count) const
{
    return post("/control/fault?kind=" + std::string(kind) + "&ms=" + std::to_string(ms) +
                "&count=" + std::to_string(count))
        .ok();
}

} // namespace tessaly::testsupport
