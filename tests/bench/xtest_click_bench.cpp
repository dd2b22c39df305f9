// The cost of one synthetic click through the XTest backend (move, press, release, each
// request synced with the server), without the waits the bet entry adds between steps. Runs on
// an Xvfb display of its own, stopped by its process id at the end.

#include "platform/x11/xtest_input.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

/// Xvfb on a display number it picks (-displayfd), for the life of the benchmark binary.
class OwnXvfb
{
public:
    OwnXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),         const_cast<char*>("-screen"),
                        const_cast<char*>("0"),         const_cast<char*>("1280x800x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                        const_cast<char*>("-noreset"),  nullptr};
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd fd{fds[0], POLLIN, 0};
        char buffer[32];
        while (pid_ > 0 && number.find('\n') == std::string::npos && poll(&fd, 1, 10'000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            display_ = std::string(":").append(number, 0, number.find('\n'));
    }
    ~OwnXvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

tessaly::platform::x11::XTestInput* Backend(benchmark::State& state)
{
    static OwnXvfb xvfb;
    static auto opened = tessaly::platform::x11::XTestInput::Open(xvfb.display().c_str());
    if (!opened.input)
        state.SkipWithError(xvfb.display().empty() ? "Xvfb did not start" : opened.error.c_str());
    return opened.input.get();
}

// One click of the bet entry: the pointer to a button, one press and release there. Two
// buttons in turn, so that no click repeats at the point of the one before.
void BM_XTestClick(benchmark::State& state)
{
    auto* input = Backend(state);
    if (input == nullptr)
        return;
    int i = 0;
    for (auto _ : state) {
        const int x = (i++ & 1) ? 149 : 233;
        input->moveTo(x, 115);
        input->leftClick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XTestClick)->Unit(benchmark::kMicrosecond);

// One key stroke (down and up) of the multiplier.
void BM_XTestKey(benchmark::State& state)
{
    auto* input = Backend(state);
    if (input == nullptr)
        return;
    for (auto _ : state) {
        input->keyDown(tessaly::platform::kVk0 + 6);
        input->keyUp(tessaly::platform::kVk0 + 6);
    }
}
BENCHMARK(BM_XTestKey)->Unit(benchmark::kMicrosecond);

} // namespace
