#pragma once
// The threads the 回测 windows' jobs run on. A job that is asked to stop ends by itself: no one
// on the main thread waits for it, so closing a window or pressing 停止 never holds the main
// window. Only the program's end waits for the jobs still running (each has been asked to stop
// by then: a run ends within milliseconds, a fill after the request in flight), so that none
// outlives what it reads.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tessaly::platform::backtest_qt {

class JobThreads
{
public:
    JobThreads() = default;
    /// Asks every job still running to stop and waits for it.
    ~JobThreads();
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    /// Runs `body` on a thread of its own; the source stops it. The body's captures are gone
    /// before the job counts as ended.
    std::stop_source start(std::function<void(std::stop_token)> body);
    /// The jobs that have not ended yet.
    std::size_t running() const;

    /// The program's one set of job threads, ended with the program.
    static JobThreads& Program();

private:
    struct Job
    {
        std::shared_ptr<std::atomic<bool>> ended;
        std::jthread thread;
    };
    // Joins the threads of the jobs that have ended: they have returned, so it does not wait.
    void reapEnded();

    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
};

} // namespace tessaly::platform::backtest_qt
