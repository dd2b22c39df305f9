#include "gui_support.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/timer_core.h"
#include "window/controls.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

namespace tessaly::platform::qt {
namespace {

TEST(QtEventLoopRun, TicksAlignedNeverReenteredAndMissedTicksArriveOnce)
{
    TESSALY_REQUIRE_DISPLAY();
    // The timers outlive the loop that drives them, as the window's do in the program.
    window::Timer timer{u"Timer2"};
    window::Timer holder{u"Timer1"};
    QtEventLoop loop;
    std::vector<std::int64_t> at;
    int depth = 0, maxDepth = 0;
    std::int64_t blockEnd = 0;
    std::size_t blockAt = 0;
    std::int64_t ownHoldEnd = 0;
    timer.onTimer = [&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        at.push_back(QDateTime::currentMSecsSinceEpoch());
        if (at.size() == 2) {
            QTest::qWait(700); // lets events run for more than an interval: no re-entry
            ownHoldEnd = QDateTime::currentMSecsSinceEpoch();
        }
        --depth;
    };
    // Another timer holds the thread for more than three of the first one's intervals.
    holder.onTimer = [&] {
        if (at.size() >= 3 && blockEnd == 0) {
            loop.sleep(1700);
            blockEnd = QDateTime::currentMSecsSinceEpoch();
            blockAt = at.size();
        }
    };
    timer.setInterval(500);
    timer.setEnabled(true);
    holder.setInterval(1000);
    holder.setEnabled(true);
    loop.addTimer(timer);
    loop.addTimer(holder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blockEnd != 0 && at.size() >= blockAt + 3; }, 10000));
    timer.setEnabled(false);
    holder.setEnabled(false);

    EXPECT_EQ(maxDepth, 1);
    // Ticks on schedule fall a little after the half second; the tick after a hold comes late.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, blockAt + 2})
        EXPECT_GE(at[i] % 500, TimerCore::kPhaseMs - 1) << i;
    EXPECT_LT(at[blockAt] - blockEnd, 100) << "the missed tick arrives at once";
    EXPECT_LT(at[2] - ownHoldEnd, 100) << "a tick that fell due during the handler comes right after it";
    int afterBlock = 0;
    for (std::int64_t ms : at)
        afterBlock += ms >= blockEnd && ms < blockEnd + 500;
    EXPECT_LE(afterBlock, 2) << "once, and then the schedule: no burst of the missed ones";
}

TEST(QtEventLoopRun, SleepRunsNoEvents)
{
    TESSALY_REQUIRE_DISPLAY();
    QtEventLoop loop;
    bool ran = false;
    loop.post([&ran] { ran = true; });
    loop.sleep(50);
    EXPECT_FALSE(ran);
    loop.pumpEvents();
    EXPECT_TRUE(ran);
}

TEST(QtEventLoopRun, ASlowHandlerEndingAsTheSecondBeginsIsNotTickedTwiceInThatSecond)
{
    TESSALY_REQUIRE_DISPLAY();
    // A slow handler (a fetch of about two seconds) that returns just before a wall-clock second
    // begins: its late tick lands in that second, and so does the tick on phase after it; both
    // would read the same clock mark.
    window::Timer timer{u"Timer1"};
    QtEventLoop loop;
    std::vector<std::int64_t> at;
    timer.onTimer = [&] {
        at.push_back(QDateTime::currentMSecsSinceEpoch());
        if (at.size() != 1)
            return;
        const std::int64_t second = at.back() / 1000 * 1000 + 1990;
        while (QDateTime::currentMSecsSinceEpoch() < second) {
        } // busy, as a blocking fetch is: no events run
    };
    timer.setInterval(1000);
    timer.setEnabled(true);
    loop.addTimer(timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() >= 3; }, 5000));
    timer.setEnabled(false);
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_NE(at[i] / 1000, at[i - 1] / 1000) << "ticks at " << at[i - 1] << " and " << at[i];
}

} // namespace
} // namespace tessaly::platform::qt
