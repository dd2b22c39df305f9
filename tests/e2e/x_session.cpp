/*
 * Starts helper processes for the tests and ties each one's life to a C++ object, so leaving a
 * scope stops the process and removes its folder. TestDisplay takes the display named by DISPLAY
 * or spawns Xvfb, reads the chosen number through a pipe and exports it. Browser then spawns
 * Chromium on a display name its caller passes in, with a folder of its own. The environment of
 * the test process is shared state: children inherit it, and TestDisplay changes it, so a display
 * has to outlive the clients that use it.
 */
#include "x_session.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tessaly::e2e {

using namespace std::chrono_literals;

// Asks the shell, since `command -v` is a shell builtin; exit status 0 means the program was
// found.
bool OnPath(const std::string& program)
{
    return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

ChildProcess::ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env, int fd3)
{
    // These pointers refer into the strings of args, which must stay unchanged until the spawn
    // below.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extra entries replace inherited ones of the same name (programs differ in which of
    // two entries they take).
    std::vector<std::string> entries(env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an extra "HOME=/x" replaces "HOME=/root" but leaves
        // "HOMEPAGE=y" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& v) { return v.starts_with(name); }))
            entries.push_back(entry);
    }
    // Pointers are taken after the last push_back, because a growing vector would move the
    // strings.
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
    if (fd3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    // posix_spawnp returns an error number and may leave the pid unspecified, so a failure is
    // stored as -1 for started() and the destructor.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
}

ChildProcess::~ChildProcess()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Waits up to about 3 s (300 times 10 ms). The call that reaps the child ends the loop, and
    // the next waitpid then gives -1, not 0, so a reaped pid is not signalled again.
    for (int i = 0; i < 300 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
    // nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

TestDisplay::TestDisplay()
{
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        name_ = display;
        return;
    }
    if (!OnPath("Xvfb")) {
        error_ = "DISPLAY is unset and Xvfb is not installed";
        return;
    }
    // -displayfd: Xvfb picks a free display number and writes it to fd 3; -noreset keeps the
    // pointer position and the clipboard when the last client leaves.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe for Xvfb";
        return;
    }
    xvfb_ = std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                    "1280x800x24", "-nolisten", "tcp",
                                                                    "-noreset"},
                                           std::vector<std::string>{}, fds[1]);
    // With the parent's write end closed, an Xvfb that exits early gives end of file at once
    // rather than a full wait.
    close(fds[1]);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    char buffer[32];
    // The number may arrive in parts, so reading goes on to the line feed; the 10 s limit applies
    // to each wait.
    while (number.find('\n') == std::string::npos && poll(&fd, 1, 10'000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb reported no display";
        xvfb_.reset();
        return;
    }
    // "99\n" becomes ":99".
    name_ = std::string(":").append(number, 0, number.find('\n'));
    setenv("DISPLAY", name_.c_str(), 1); // for the adapters opened with the default display
}

TestDisplay::~TestDisplay()
{
    // Runs before xvfb_ is destroyed, so DISPLAY is gone before its server stops; a display from
    // the runner stays set.
    if (xvfb_)
        unsetenv("DISPLAY");
}

Browser::Browser(const std::string& display, const std::string& url, int width, int height)
{
    const std::filesystem::path home = dir_.path() / "home";
    const std::filesystem::path runtime = dir_.path() / "runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    // The runtime folder is limited to its owner, as the XDG specification requires of
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::vector<std::string> args{"chromium",
                                  "--app=" + url,
                                  "--window-position=0,0",
                                  "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                  "--user-data-dir=" + (dir_.path() / "profile").string(),
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-default-apps",
                                  "--password-store=basic"};
    // Chromium's own sandbox cannot start as root; --test-type keeps the warning banner about
    // that from pushing the page down.
    if (geteuid() == 0)
        args.insert(args.end(), {"--no-sandbox", "--test-type"});
    // process_ is declared after dir_, so it is destroyed first: Chromium is stopped before its
    // folder is deleted.
    process_ = std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home.string(),
                                       "TMPDIR=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string()});
}

} // namespace tessaly::e2e
