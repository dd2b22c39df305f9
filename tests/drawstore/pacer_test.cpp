#include "drawstore/fill.h"

#include <gtest/gtest.h>

namespace tessaly::drawstore {
namespace {

using Clock = RequestPacer::Clock;

// A clock that only moves when the pacer sleeps, or when the "request" takes its time.
struct FakeTime
{
    Clock::time_point now{};
    std::vector<Clock::time_point> starts;
};

std::size_t MostInAnySecond(const std::vector<Clock::time_point>& starts)
{
    std::size_t most = 0;
    for (std::size_t first = 0, last = 0; last < starts.size(); ++last) {
        while (starts[last] - starts[first] >= std::chrono::seconds(1))
            ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

TEST(RequestPacer, NoSecondHoldsMoreThanTheRateWhateverTheRequestsCost)
{
    for (const double rate : {1.0, 10.0, 25.0}) {
        for (const auto cost :
             {std::chrono::milliseconds(0), std::chrono::milliseconds(7), std::chrono::milliseconds(400)}) {
            FakeTime t;
            RequestPacer pacer(
                rate, [&] { return t.now; },
                [&](Clock::time_point until) { t.now = std::max(t.now, until); });
            for (int i = 0; i < 200; ++i) {
                pacer.beforeRequest();
                // The service sees the request anywhere between its start and its end.
                t.starts.push_back(t.now + (i % 3 == 0 ? cost : cost / 5));
                t.now += cost;
                pacer.afterRequest();
            }
            EXPECT_LE(MostInAnySecond(t.starts), static_cast<std::size_t>(rate))
                << rate << " " << cost.count();
            // Polite, not idle: each window of `rate` requests takes a second and one answer.
            const double seconds = std::chrono::duration<double>(t.starts.back() - t.starts.front()).count();
            const double answer = std::chrono::duration<double>(cost).count();
            EXPECT_LT(seconds, 1.05 * std::max(199 * answer, 199.0 / rate * (1 + answer)))
                << rate << " " << cost.count();
        }
    }
}

TEST(FillProgressBar, ShowsShareCountsAndEta)
{
    FillProgress p;
    p.done = 1440;
    p.total = 2880;
    p.failed = 3;
    p.eta = std::chrono::seconds(165);
    EXPECT_EQ(ProgressBar(p, 10), "[#####-----]  1440/2880  50.0 %  ETA 2:45  failed 3");
    p.eta = std::chrono::seconds(-1);
    EXPECT_NE(ProgressBar(p, 10).find("ETA --:--"), std::string::npos);
}

} // namespace
} // namespace tessaly::drawstore
