#include "platform/sim/sim_platform.h"
#include "window/controls.h"

#include <gtest/gtest.h>

namespace tessaly::platform::sim {
namespace {

LocalDateTime Noon()
{
    return {Date{2024, 3, 15}, 12, 0, 0, 0};
}

// The loop works on the clock, so the clock is declared first and destroyed last. The timer counts
// from the moment it joins the loop, which puts the first tick at 1000.
struct LoopFixture : ::testing::Test
{
    SimClock clock{Noon()};
    SimEventLoop loop{clock};
    window::Timer timer{u"Timer1"};
    std::vector<std::int64_t> ticks;

    void SetUp() override
    {
        timer.setInterval(1000);
        timer.setEnabled(true);
        timer.onTimer = [this] { ticks.push_back(clock.nowMs() - ToEpochMs(Noon())); };
        loop.addTimer(timer);
    }
};

TEST_F(LoopFixture, TicksOncePerIntervalInVirtualTime)
{
    loop.runFor(5500);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 3000, 4000, 5000}));
}

TEST_F(LoopFixture, EveryWayOfDisablingStopsTheTicksAndReenablingRestartsTheCount)
{
    // Through the timer itself and through a plain control reference alike: a disable stops
    // the ticks, and the enable after it counts a whole interval from that moment.
    for (const bool throughControl : {false, true}) {
        ticks.clear();
        window::Control& control = timer;
        const auto setEnabled = [&](bool on) {
            throughControl ? control.setEnabled(on) : timer.setEnabled(on);
        };
        const std::int64_t start = clock.nowMs() - ToEpochMs(Noon());
        // Enabling an enabled timer restarts its count as well. The second pass needs this: it
        // begins 500 ms after a tick, which would otherwise put the next tick at start + 500.
        timer.setEnabled(true); // the count starts here
        loop.runFor(1200);      // one tick, then 200 ms into the next interval
        setEnabled(false);
        loop.runFor(3000);
        // Now at start + 4200, so the next tick falls at start + 5200.
        setEnabled(true);
        loop.runFor(1500);
        EXPECT_EQ(ticks, (std::vector<std::int64_t>{start + 1000, start + 5200}))
            << (throughControl ? "through Control&" : "through Timer&");
    }
}

TEST_F(LoopFixture, TicksMissedWhileTheThreadIsHeldArriveOnceAndKeepThePhase)
{
    timer.onTimer = [this] {
        ticks.push_back(clock.nowMs() - ToEpochMs(Noon()));
        if (ticks.size() == 1)
            loop.sleep(3500); // a held thread: the download or the bet entry
    };
    loop.runFor(7000);
    // 1000 (holds until 4500), one late tick at 4500, then back on the second.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 4500, 5000, 6000, 7000}));
}

TEST_F(LoopFixture, AHandlerThatPumpsIsNeverReentered)
{
    window::Timer other{u"Timer2"};
    other.setInterval(500);
    other.setEnabled(true);
    int otherTicks = 0;
    other.onTimer = [&] { ++otherTicks; };
    loop.addTimer(other);
    int depth = 0;
    int maxDepth = 0;
    timer.onTimer = [&] {
        maxDepth = std::max(maxDepth, ++depth);
        // Longer than the timer's own interval, so its next tick is already due when the handler
        // pumps.
        loop.sleep(1200);
        loop.pumpEvents(); // the other timer runs here, this one does not
        --depth;
    };
    loop.runFor(3000);
    EXPECT_EQ(maxDepth, 1);
    // Without this the test would pass even if the pump ran nothing.
    EXPECT_GT(otherTicks, 0);
}

TEST_F(LoopFixture, SleepRunsNothingAndPumpRunsWhatIsDue)
{
    int posted = 0;
    loop.post([&] { ++posted; });
    loop.sleep(2500);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(ticks.empty());
    loop.pumpEvents();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(ticks.size(), 1u); // one tick for the two intervals that passed
    EXPECT_EQ(loop.sleeps(), std::vector<int>{2500});
}

TEST_F(LoopFixture, DisablingAndChangingTheIntervalRestartsTheCount)
{
    loop.runFor(1500);
    timer.setInterval(500); // at 1500: next ticks 2000, 2500
    // The run includes its end moment, so the tick due at 2500 still arrives.
    loop.runFor(1000);
    timer.setEnabled(false);
    loop.runFor(2000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 2500}));
}

TEST_F(LoopFixture, TicksGoOnWhenTheClockIsSetBack)
{
    loop.runFor(2500);
    // The clock set back by an hour (a resync): the timer counts on from there, as the desktops'
    // loops do, instead of waiting an hour for its old due time.
    clock.advance(-3'600'000);
    loop.runFor(3000);
    ASSERT_GE(ticks.size(), 4u);
    EXPECT_EQ(ticks[2], 3000 - 3'600'000);
    EXPECT_EQ(ticks.back(), 5000 - 3'600'000);
}

TEST_F(LoopFixture, JitterDelaysTicksButNeverSkipsOrDoublesASecond)
{
    loop.setTickJitter(300, 7);
    // The 60th tick is due at 60000 and may come up to 300 ms late; the run ends just after that.
    loop.runFor(60301);
    ASSERT_EQ(ticks.size(), 60u);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] / 1000, static_cast<std::int64_t>(i + 1)) << i;
}

TEST(ScheduledEvents, RunAtTheirTimeBeforeTicksOfTheSameMoment)
{
    SimPlatform sim;
    window::Timer timer{u"Timer1"};
    timer.setInterval(1000);
    timer.setEnabled(true);
    std::vector<std::string> order;
    timer.onTimer = [&] { order.push_back("tick"); };
    sim.loop.addTimer(timer);
    sim.loop.after(1000, [&] { order.push_back("click"); });
    sim.loop.runFor(1000);
    EXPECT_EQ(order, (std::vector<std::string>{"click", "tick"}));
}

TEST(SimServices, RecordWhatTheProgramDid)
{
    SimPlatform sim;
    sim.http.answer(u"https://a/1", u"{\"code\":1}", 250);
    const auto before = sim.clock.nowMs();
    EXPECT_EQ(sim.http.get(u"https://a/1"), u"{\"code\":1}");
    EXPECT_EQ(sim.clock.nowMs() - before, 250); // the download held the thread
    // No answer is scripted for this address: the result is empty, but the request still counts.
    EXPECT_EQ(sim.http.get(u"https://a/2"), u"");
    ASSERT_EQ(sim.http.requests().size(), 2u);

    sim.input.moveTo(10, 20);
    sim.input.leftClick();
    sim.input.keyDown(kVkBack);
    sim.input.keyUp(kVkBack);
    EXPECT_EQ(sim.input.script(), (std::vector<std::string>{"move 10,20", "click 10,20", "down 8", "up 8"}));

    sim.random.script({0.25});
    EXPECT_EQ(sim.random.next(), 0.25);
    // The script is used up here, so only the range of the value is fixed.
    const double r = sim.random.next();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);

    // The flag spends itself on one write: the next succeeds.
    sim.files.failNextWrite = true;
    EXPECT_FALSE(sim.files.replaceAtomically(u"/sim/program/a.ini", "x"));
    EXPECT_TRUE(sim.files.replaceAtomically(u"/sim/program/a.ini", "y"));
    EXPECT_EQ(sim.files.readAll(u"/sim/program/a.ini", 10), std::string("y"));
    // The file holds one byte, above a cap of 0, so the read gives no value rather than a cut
    // text.
    EXPECT_FALSE(sim.files.readAll(u"/sim/program/a.ini", 0));
}

} // namespace
} // namespace tessaly::platform::sim
