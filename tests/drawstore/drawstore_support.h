#pragma once
// A private folder per test, and zephrin-backtest run as a child process with its own
// environment and its output in files.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaly::testing {

struct TempFolder
{
    TempFolder()
    {
        // mkdtemp writes the unique name over the X's in this string; if it fails, path stays
        // empty and the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-drawstore.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

inline std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

/// zephrin-backtest started with `args`, HOME and XDG folders in `home` and the extra `env`.
class BacktestProcess
{
public:
    BacktestProcess(const std::filesystem::path& home, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {})
        : out_(home / ("out." + std::to_string(++Serial()))), err_(out_.string() + ".err")
    {
        std::vector<std::string> argv{TESSALY_BACKTEST_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envs{"HOME=" + home.string(),
                                      "XDG_CONFIG_HOME=" + (home / "config").string(),
                                      "XDG_CACHE_HOME=" + (home / "cache").string(), "PATH=/usr/bin:/bin"};
        if (const char* tz = std::getenv("TZ"))
            envs.push_back(std::string("TZ=") + tz);
        envs.insert(envs.end(), env.begin(), env.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> a, e;
            for (std::string& s : argv)
                a.push_back(s.data());
            for (std::string& s : envs)
                e.push_back(s.data());
            a.push_back(nullptr);
            e.push_back(nullptr);
            if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(err_.c_str(), "w", stderr))
                ::_exit(126);
            ::execve(a[0], a.data(), e.data());
            ::_exit(127);
        }
    }
    ~BacktestProcess()
    {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    /// The exit status (128 + signal for a kill).
    int wait()
    {
        if (status_ >= 0 || pid_ <= 0)
            return status_;
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        peakKiB_ = usage.ru_maxrss;
        return status_;
    }
    /// The process's largest resident set, in KiB, once it has ended.
    long peakKiB() const { return peakKiB_; }
    void kill(int signal) { ::kill(pid_, signal); }
    std::string out() const { return ReadAll(out_); }
    std::string err() const { return ReadAll(err_); }

private:
    static int& Serial()
    {
        static int serial = 0;
        return serial;
    }
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = -1;
    long peakKiB_ = 0;
};

} // namespace tessaly::testing
