// The local clock and the random generator on Windows.
#include "platform/win32/win32_clock.h"

#include <ctime>
#include <gtest/gtest.h>
#include <set>

namespace tessaly::platform::win32 {
namespace {

TEST(ClockTest, TheLocalTimeIsTheCRuntimesLocalTime)
{
    Win32Clock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The second is read before and after now(). Only when both readings agree does the
        // adapter's time belong to t and can be compared field by field.
        const std::time_t t = std::time(nullptr);
        const LocalDateTime now = clock.now();
        if (std::time(nullptr) != t)
            continue; // a second ended in between: read both again
        std::tm local{};
        ASSERT_EQ(localtime_s(&local, &t), 0);
        // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
        EXPECT_EQ(now.date, (Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}));
        // For example, 01:02:03 must give 3600 + 120 + 3 = 3723.
        EXPECT_EQ(now.secondsSinceMidnight(), local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LE(now.millisecond, 999);
        return;
    }
    FAIL() << "never read within one second";
}

TEST(RandomTest, ReseedsInTheSameMillisecondStillDiffer)
{
    Win32Random random;
    std::set<double> firsts;
    for (int i = 0; i < 5; ++i) {
        random.reseed();
        const double x = random.next();
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        // The set drops duplicates, so its size reaches 5 only if every reseed led to a different
        // first value.
        firsts.insert(x);
    }
    EXPECT_EQ(firsts.size(), 5u);
}

} // namespace
} // namespace tessaly::platform::win32
