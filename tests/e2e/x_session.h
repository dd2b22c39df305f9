#pragma once
// What the browser tests need of the machine: child processes stopped by their id, an X display
// (the test runner's, or an Xvfb of our own when DISPLAY is unset), and Chromium in app mode.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaly::e2e {

bool OnPath(const std::string& program);

/// A child process with extra NAME=VALUE environment entries; SIGTERM (then SIGKILL) by its
/// process id when the object goes.
class ChildProcess
{
public:
    ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env, int fd3 = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

/// A private folder removed when the object goes.
class TempDir
{
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// The display the test runs on: $DISPLAY when the runner exported one, otherwise a fresh Xvfb
/// on a display number it picks itself, kept across client exits.
class TestDisplay
{
public:
    TestDisplay();
    /// An own Xvfb is stopped, and DISPLAY unset again for the next test of the same process.
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    /// ":N", or empty when no display could be had (error() says why).
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }
    bool ownServer() const { return xvfb_ != nullptr; }

private:
    std::string name_;
    std::string error_;
    std::unique_ptr<ChildProcess> xvfb_;
};

/// Chromium in app mode at the screen's top left corner, with a fresh profile, its own HOME and
/// TMPDIR, and no traffic of its own (no updates, sync, first-run pages or default apps).
class Browser
{
public:
    Browser(const std::string& display, const std::string& url, int width = 1100, int height = 500);
    bool started() const { return process_ && process_->started(); }

private:
    TempDir dir_{"tessaly-e2e-browser"};
    std::unique_ptr<ChildProcess> process_;
};

} // namespace tessaly::e2e
