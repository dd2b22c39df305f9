// Unattended runs: nothing runs behind an open box, the timers start after the load, every bet
// placed is booked, and the bet text is its digits.
#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

using platform::sim::InputEvent;

/// The program as it runs on the sim loop, at the 元 unit, in external plan mode so that the
/// bet digits stay "1 2 3", against draws of 5 at every position: every draw is a miss.
struct Unattended : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;

    void SetUp() override
    {
        w.service.digitsOf = [](const Text&, const Text&) { return std::string("55555"); };
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16,32,64,128");
        f.Label19.setCaption(u"元：");
        f.unitDivisor = 1;
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
        f.Check1.setValue(1);
        f.Twj.setText(u"900,100");
        w.t.sim.clipboard.content = u"1,2,3";
        f.Text1.setText(u"1 2 3");
        w.t.sim.dialogs.messages.clear();
        w.t.sim.dialogs.openSpans.clear();
        w.t.sim.input.clear();
    }

    /// Input events in [from, to).
    std::vector<InputEvent> inputBetween(std::int64_t from, std::int64_t to) const
    {
        std::vector<InputEvent> out;
        for (const auto& e : w.t.sim.input.events()) {
            if (e.atMs >= from && e.atMs < to)
                out.push_back(e);
        }
        return out;
    }
    bool recordsHold(TextView text) const { return Contains(f.Text2.text(), text); }
};

TEST_F(Unattended, ASettlementFailureStopsAutomaticModeBeforeItsBoxAndNothingRunsBehindTheBox)
{
    const std::int64_t failAt = w.msAt(12, 37, 9);
    w.t.sim.loop.at(failAt, [this] { f.Textxia.setText(u""); }); // the stop-loss box emptied
    w.t.sim.dialogs.openForMs = [](const Text& prompt) {
        return prompt.starts_with(cycle::kSettlementFailureText) ? 5 * 60'000 : 0;
    };
    std::int16_t fetchesAtOpen = -1;
    bool automaticAtOpen = true;
    w.t.sim.dialogs.onMessage = [&](const auto&) {
        fetchesAtOpen = f.fetchCount;
        automaticAtOpen = f.automaticMode();
    };
    std::int16_t fetchesAtClose = -1;
    w.t.sim.dialogs.onClosed = [&](const Text&) {
        fetchesAtClose = f.fetchCount;
        f.Textxia.setText(u"100000"); // the user mends the setting
    };
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 45, 0));

    ASSERT_EQ(w.t.sim.dialogs.messages.size(), 1u);
    ASSERT_EQ(w.t.sim.dialogs.openSpans.size(), 1u);
    const auto [from, to] = w.t.sim.dialogs.openSpans.front();
    EXPECT_GE(to - from, 5 * 60'000);
    EXPECT_FALSE(automaticAtOpen) << "automatic mode stopped before the box showed";
    EXPECT_TRUE(inputBetween(from, to).empty()) << "no bet, click or key behind the box";
    EXPECT_EQ(fetchesAtClose, fetchesAtOpen) << "the cycle's marks were held";
    EXPECT_TRUE(recordsHold(cycle::kStopSettlementFailed));
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(w.betClicks().size() >= 2u && w.betClicks().back() < from);
}

TEST_F(Unattended, ABetWhoseMarkFallsInsideABoxIsNotEnteredLate)
{
    // An input box of the program opened by the user at 12:35:30 stays open 10 s, across the bet
    // mark 0:35 of that period.
    w.t.sim.loop.at(w.msAt(12, 35, 30), [this] { w.t.app.os.dialogs.inputBox(u"?", u"", u""); });
    w.t.sim.dialogs.openForMs = [](const Text&) { return 10'000; };
    f.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 37, 0));
    const std::vector<std::int64_t> bets = w.betClicks();
    // The entry clicks the bet button about 4 s after its start.
    ASSERT_EQ(bets.size(), 2u) << "the bets of 12:34 and 12:36; the one of 12:35 was given up";
    EXPECT_LT(bets[0], w.msAt(12, 35, 0));
    EXPECT_GE(bets[1], w.msAt(12, 36, 35));
    EXPECT_LT(bets[1], w.msAt(12, 36, 45));
    EXPECT_TRUE(f.automaticMode());
}

TEST(UnattendedStartUp, ABoxOfTheStartUpRunsNoTimerTick)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    // The missing settings file of the first start: the user reads the message for 20 s.
    w.t.sim.dialogs.openForMs = [](const Text&) { return 20'000; };
    std::uint64_t ticksWhileOpen = 1;
    w.t.sim.dialogs.onClosed = [&](const Text&) { ticksWhileOpen = w.t.sim.loop.ticksDelivered(); };
    ASSERT_TRUE(w.start());
    ASSERT_FALSE(w.t.sim.dialogs.messages.empty());
    EXPECT_EQ(ticksWhileOpen, 0u);
    const std::uint64_t before = w.t.sim.loop.ticksDelivered();
    w.t.sim.loop.runFor(3000);
    EXPECT_GT(w.t.sim.loop.ticksDelivered(), before) << "the timers run once the load returned";
}

TEST_F(Unattended, APlanWithALineBreakIsChargedForItsDigitsAndRecordedOnOneLine)
{
    f.Check1.setValue(0);
    f.Text1.setText(u"1 3 7 8 9\r\n"); // as a plan copy used to leave it
    f.betPlaced = true;
    w.t.setTime(12, 35, 8, 300);
    cycle::Timer1_Timer(w.t.app);
    w.t.setTime(12, 35, 11, 300);
    cycle::Timer1_Timer(w.t.app);
    EXPECT_EQ(f.betDigitCount, 5);
    EXPECT_EQ(f.profit.toText(), u"-10");
    const Text top = WithoutPageWord(Split(f.Text2.text(), u"\r\n").front());
    EXPECT_TRUE(Contains(top, u" 13789 ")) << ToUtf8(top);
    EXPECT_EQ(top.substr(top.size() - 8), u" 10.0000") << ToUtf8(top);
}

TEST_F(Unattended, WithoutAPositionTheBetEntryEntersNothing)
{
    f.Combo1.setListIndex(-1);
    automation::EnterBet(w.t.app);
    EXPECT_TRUE(w.t.sim.input.events().empty());
    EXPECT_FALSE(f.betPlaced);
}

} // namespace
} // namespace tessaly::testing
