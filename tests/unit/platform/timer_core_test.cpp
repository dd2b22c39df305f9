// The real loops' tick policy on virtual time: the clock is a number the test moves, and "the OS
// timer" fires at the moment the core asks for, also inside a handler that lets events run.
#include "platform/timer_core.h"
#include "window/controls.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace tessaly::platform {
namespace {

struct VirtualLoop
{
    std::int64_t now = 1'000'100;
    int arms = 0;
    std::unique_ptr<TimerCore> core = std::make_unique<TimerCore>([this] { return now; }, [this] { ++arms; });

    /// Lets events run until `untilMs`: the OS timer fires at each due moment the core names.
    void runUntil(std::int64_t untilMs)
    {
        for (auto next = core->nextDueMs(); next && *next <= untilMs; next = core->nextDueMs()) {
            now = std::max(now, *next);
            core->runDue();
        }
        now = std::max(now, untilMs);
    }
};

/// A timer of the window model whose ticks are stamped with the virtual time.
struct Stamped
{
    window::Timer timer{u"Timer"};
    std::vector<std::int64_t> at;
    Stamped(VirtualLoop& loop, int intervalMs, std::function<void()> then = {})
    {
        timer.onTimer = [this, &loop, then] {
            at.push_back(loop.now);
            if (then)
                then();
        };
        timer.setInterval(intervalMs);
        timer.setEnabled(true);
    }
};

using Ticks = std::vector<std::int64_t>;

TEST(TimerCore, TheNextDueMomentIsThePhaseAfterTheNextMultipleStrictlyAfterNow)
{
    struct Case
    {
        std::int64_t now;
        int interval, phase;
        std::int64_t due;
    };
    for (const Case& c :
         {Case{1'000'000, 1000, 20, 1'000'020}, Case{1'000'019, 1000, 20, 1'000'020},
          Case{1'000'020, 1000, 20, 1'001'020}, Case{1'000'600, 500, 20, 1'001'020},
          Case{1'000'100, 500, 20, 1'000'520}, Case{1000, 1000, 3, 1003}, Case{1003, 1000, 3, 2003},
          Case{1002, 1000, 3, 1003}, Case{1499, 500, 7, 1507}, Case{-1, 1000, 3, 3}})
        EXPECT_EQ(NextPhaseDue(c.now, c.interval, c.phase), c.due) << c.now;
}

TEST(TimerCore, TicksFallAfterTheSecondEachTimerInItsOwnPhase)
{
    VirtualLoop loop;
    loop.now = 1'000'500;
    Stamped first(loop, 1000), second(loop, 1000), half(loop, 500);
    loop.core->add(first.timer);
    loop.core->add(second.timer);
    loop.core->add(half.timer);
    loop.runUntil(1'002'999);
    EXPECT_EQ(first.at, (Ticks{1'001'003, 1'002'003}));
    EXPECT_EQ(second.at, (Ticks{1'001'007, 1'002'007}));
    EXPECT_EQ(half.at, (Ticks{1'000'511, 1'001'011, 1'001'511, 1'002'011, 1'002'511}));
}

TEST(TimerCore, AHandlerThatLetsEventsRunIsNeverReenteredAndGetsItsMissedTickOnceAfter)
{
    VirtualLoop loop;
    int depth = 0, deepest = 0;
    Stamped* self = nullptr;
    Stamped pumping(loop, 500, [&] {
        deepest = std::max(deepest, ++depth);
        if (self->at.size() == 2)
            loop.runUntil(loop.now + 1700); // three of its own marks pass meanwhile
        --depth;
    });
    self = &pumping;
    Stamped other(loop, 1000);
    loop.core->add(pumping.timer);
    loop.core->add(other.timer);
    loop.runUntil(1'003'600);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(pumping.at, (Ticks{1'000'503, 1'001'003, 1'002'703, 1'003'003, 1'003'503}))
        << "one late tick as the handler returns, then the phase";
    EXPECT_EQ(other.at, (Ticks{1'001'007, 1'002'007, 1'003'007})) << "the others tick on meanwhile";
}

TEST(TimerCore, TicksThatFellDueWhileTheThreadWasHeldArriveOnceThenThePhase)
{
    VirtualLoop loop;
    Stamped half(loop, 500);
    Stamped sleeper(loop, 1000, [&] {
        if (loop.now < 1'002'000)
            loop.now += 1700; // a sleep: nothing runs, three of the other's marks pass
    });
    loop.core->add(half.timer);
    loop.core->add(sleeper.timer);
    loop.runUntil(1'003'600);
    EXPECT_EQ(half.at, (Ticks{1'000'503, 1'001'003, 1'002'707, 1'003'003, 1'003'503}));
    EXPECT_EQ(sleeper.at, (Ticks{1'001'007, 1'002'707, 1'003'007}));
}

TEST(TimerCore, AClockSetBackIsPlannedAgainFromNowAndAnEarlyWakeRunsNothing)
{
    VirtualLoop loop;
    Stamped timer(loop, 1000);
    loop.core->add(timer.timer);
    loop.runUntil(1'001'500);
    ASSERT_EQ(timer.at, (Ticks{1'001'003}));

    loop.now = 1'001'900; // the OS timer wakes early (slack)
    loop.core->runDue();
    EXPECT_EQ(timer.at.size(), 1u);
    EXPECT_EQ(loop.core->nextDueMs(), 1'002'003);

    // The wall clock is set back by 20 s; the OS timer, which counts real time, wakes on.
    loop.now = 982'950;
    loop.core->runDue();
    EXPECT_EQ(loop.core->nextDueMs(), 983'003) << "not 1'002'003, twenty seconds away";
    loop.runUntil(985'500);
    EXPECT_EQ(timer.at, (Ticks{1'001'003, 983'003, 984'003, 985'003}));

    // The system says its clock was set: planned again, and the OS timer armed anew.
    loop.now = 975'000;
    const int arms = loop.arms;
    loop.core->replanAll();
    EXPECT_EQ(loop.core->nextDueMs(), 975'003);
    EXPECT_GT(loop.arms, arms);
}

TEST(TimerCore, AHeldLoopRunsNoTickAndOneAfterTheRelease)
{
    VirtualLoop loop;
    Stamped timer(loop, 500);
    loop.core->add(timer.timer);
    loop.core->hold();
    EXPECT_EQ(loop.core->nextDueMs(), std::nullopt) << "a held loop arms nothing";
    loop.now = 1'002'100;
    loop.core->runDue();
    EXPECT_TRUE(timer.at.empty());
    const int arms = loop.arms;
    loop.core->release();
    EXPECT_GT(loop.arms, arms) << "the release arms the OS timer";
    loop.runUntil(1'002'600);
    EXPECT_EQ(timer.at, (Ticks{1'002'100, 1'002'503}));
}

TEST(TimerCore, ASwitchedTimerCountsAfreshAndAnOffOneIsNeverDue)
{
    VirtualLoop loop;
    Stamped timer(loop, 1000);
    loop.core->add(timer.timer);
    loop.now = 1'000'600;
    timer.timer.setInterval(300);
    EXPECT_EQ(loop.core->nextDueMs(), 1'000'803);
    timer.timer.setEnabled(false);
    EXPECT_EQ(loop.core->nextDueMs(), std::nullopt);
    timer.timer.setEnabled(true);
    timer.timer.setInterval(0);
    EXPECT_EQ(loop.core->nextDueMs(), std::nullopt);
    loop.runUntil(1'010'000);
    EXPECT_TRUE(timer.at.empty());
}

TEST(TimerCore, ATimerSwitchedAfterTheCoreIsGoneCallsIntoNothing)
{
    VirtualLoop loop;
    Stamped timer(loop, 1000);
    loop.core->add(timer.timer);
    loop.core.reset();
    const int arms = loop.arms;
    timer.timer.setInterval(500);
    timer.timer.setEnabled(false);
    EXPECT_EQ(loop.arms, arms);
}

TEST(TimerCore, ALateTickThatArrivesJustAfterTheSecondIsNotFollowedByASecondTickInTheSameSecond)
{
    // Each way a tick comes late, ending 1 ms after the wall-clock second, before the 3 ms phase.
    // The cycle loop reads its mark from the clock, so two ticks in one second run its action twice.
    enum class Late { Sleep, NestedLoop, Hold, Suspend };
    for (const Late how : {Late::Sleep, Late::NestedLoop, Late::Hold, Late::Suspend}) {
        VirtualLoop loop;
        bool once = false;
        Stamped timer(loop, 1000, [&] {
            if (std::exchange(once, true))
                return;
            if (how == Late::Sleep)
                loop.now = 1'004'001; // a slow fetch of three seconds
            if (how == Late::NestedLoop)
                loop.runUntil(1'004'001); // a message box, closed three seconds on
        });
        loop.core->add(timer.timer);
        loop.runUntil(1'001'500);
        if (how == Late::Hold) {
            once = true;
            loop.core->hold();
            loop.now = 1'004'001;
            loop.core->release();
        }
        if (how == Late::Suspend) {
            once = true;
            loop.now = 1'601'001; // the machine slept ten minutes
        }
        loop.runUntil(loop.now + 1500);
        for (std::size_t i = 1; i < timer.at.size(); ++i)
            EXPECT_NE(timer.at[i] / 1000, timer.at[i - 1] / 1000)
                << "case " << static_cast<int>(how) << ": ticks at " << timer.at[i - 1] << " and "
                << timer.at[i];
    }
}

TEST(TimerCore, ATimerSwitchedInsideItsOwnNestedLoopCountsAfreshWithoutTheMissedTick)
{
    // The handler opens a box (a nested loop) across two of its marks, then, still inside, sets
    // its interval anew: the count restarts there, so no tick of the old count follows.
    VirtualLoop loop;
    Stamped* self = nullptr;
    Stamped timer(loop, 1000, [&] {
        if (self->at.size() != 1)
            return;
        loop.runUntil(1'003'500);
        self->timer.setInterval(1000);
    });
    self = &timer;
    loop.core->add(timer.timer);
    loop.runUntil(1'004'500);
    EXPECT_EQ(timer.at, (Ticks{1'001'003, 1'004'003}));
}

TEST(TimerCore, ATimerDestroyedInItsHandlerIsNeverDueAgain)
{
    // Its slot would otherwise call the handler of a freed timer at the next due moment.
    VirtualLoop loop;
    auto timer = std::make_unique<window::Timer>(u"Timer4");
    timer->onTimer = [&] { timer.reset(); };
    timer->setInterval(500);
    timer->setEnabled(true);
    loop.core->add(*timer);
    loop.runUntil(1'000'600);
    ASSERT_EQ(timer, nullptr);
    EXPECT_EQ(loop.core->nextDueMs(), std::nullopt);
}

} // namespace
} // namespace tessaly::platform
