#include "platform/backtest_qt/job_threads.h"

#include <algorithm>
#include <atomic>

namespace tessaly::platform::backtest_qt {

JobThreads::~JobThreads()
{
    std::vector<Job> jobs;
    {
        const std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (Job& job : jobs)
        job.thread.request_stop();
    // The jthreads join as they go.
}

std::stop_source JobThreads::start(std::function<void(std::stop_token)> body)
{
    const std::lock_guard lock(mutex_);
    reapEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([body = std::move(body), ended](std::stop_token stop) mutable {
        body(std::move(stop));
        body = nullptr; // what the job held goes on its own thread, not on the one that reaps it
        ended->store(true, std::memory_order_release);
    });
    std::stop_source source = thread.get_stop_source();
    jobs_.push_back({std::move(ended), std::move(thread)});
    return source;
}

std::size_t JobThreads::running() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const Job& job) {
        return !job.ended->load(std::memory_order_acquire);
    }));
}

JobThreads& JobThreads::Program()
{
    static JobThreads threads;
    return threads;
}

void JobThreads::reapEnded()
{
    std::erase_if(jobs_, [](const Job& job) { return job.ended->load(std::memory_order_acquire); });
}

} // namespace tessaly::platform::backtest_qt
