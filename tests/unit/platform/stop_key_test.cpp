// What every desktop's stop hot key does with its presses, on a key whose presses a test hands
// in: a press is held until the bet entry takes it, once; one through the event loop runs the
// handler; the entry's wait ends at a press already there or one that arrives while it sleeps,
// and lasts its whole time without one.
#include "platform/sim/sim_platform.h"
#include "platform/stop_key.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform {
namespace {

/// Its first sleep ends at once, as a desktop's wait may end early for something that is no
/// press; the others last the time asked. How long the machine takes to wake a sleeper is then
/// no part of what a case sees: a short sleep of a loaded machine may outlast the whole wait.
class ScriptedKey final : public StopKey
{
public:
    int waiting = 0;      ///< presses that arrived from the desktop, not yet taken
    int pressAtWait = -1; ///< the sleep (0-based) during which a press arrives; -1 for none
    int waits = 0;
    int longestAsked = 0;

private:
    bool drain() override
    {
        const bool any = waiting > 0;
        waiting = 0;
        return any;
    }
    void waitForPress(int ms) override
    {
        longestAsked = std::max(longestAsked, ms);
        const int wait = waits++;
        if (wait == pressAtWait)
            ++waiting;
        else if (wait > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

TEST(StopKey, APressIsHeldUntilTakenAndTakenOnce)
{
    ScriptedKey key;
    int handled = 0;
    key.setHandler([&handled] { ++handled; });
    EXPECT_FALSE(key.takeRequest());

    key.pressed(); // through the event loop
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(key.takeRequest());
    EXPECT_FALSE(key.takeRequest());

    key.waiting = 2; // two presses still with the desktop: one request, and no handler runs
    EXPECT_TRUE(key.takeRequest());
    EXPECT_FALSE(key.takeRequest());
    EXPECT_EQ(handled, 1);
}

TEST(StopKey, TheEntrysWaitEndsAtAPressAndLeavesItForTheEntry)
{
    platform::sim::SimPlatform sim;
    {
        ScriptedKey key; // held from before the wait: no sleep at all
        key.pressed();
        EXPECT_TRUE(key.sleepUnlessStopped(sim.loop, 10'000));
        EXPECT_EQ(key.waits, 0);
        EXPECT_TRUE(key.takeRequest());
    }
    {
        ScriptedKey key; // arriving in the second sleep
        key.pressAtWait = 1;
        EXPECT_TRUE(key.sleepUnlessStopped(sim.loop, 10'000));
        EXPECT_EQ(key.waits, 2);
        EXPECT_TRUE(key.takeRequest());
        EXPECT_FALSE(key.takeRequest());
    }
    {
        ScriptedKey key; // none: the whole time, and never a sleep longer than the time left
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(key.sleepUnlessStopped(sim.loop, 30));
        // Counted in whole milliseconds: less than one left ends the wait.
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
        EXPECT_GT(key.waits, 1);
        EXPECT_LE(key.longestAsked, 30);
        EXPECT_FALSE(key.takeRequest());
        EXPECT_FALSE(key.sleepUnlessStopped(sim.loop, 0));
    }
}

} // namespace
} // namespace tessaly::platform
