// A bet put back from the journal after a kill and a restart: the page holds exactly that bet,
// so the ledger books money for its issue only, at its position and with its stake, whatever
// second of the period the restart comes in. Judged against the digits the draw service
// published and a twin run that was never killed.
#include "safety/bet_journal.h"
#include "sim/cycle/cycle_world.h"

#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

const platform::TopWindow kPage{u"chromium.Chromium", u"Betting page"};

/// A first program that bets `digits` on `position` with the stake `stake` at 12:34:35 (issue
/// 0755) and is killed at 12:34:45.
void RunUntilKilled(CycleWorld& w, int position, TextView digits, TextView stake)
{
    EXPECT_TRUE(w.start());
    w.calibrate();
    w.t.form.Tbts.setText(u"1,2,4,8,16");
    w.t.form.Combo1.setListIndex(position);
    w.t.sim.loop.runUntil(w.msAt(12, 34, 20));
    w.t.form.Text1.setText(Text(digits));
    w.t.form.Text4.setText(Text(stake));
    w.t.sim.probe.windows = {{0, 200, 1000, 700, kPage}};
    w.t.form.CmdSave.click();
    w.t.form.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 34, 45));
    EXPECT_EQ(w.betClicks().size(), 1u);
}

std::unique_ptr<CycleWorld> Restart(CycleWorld& killed, LocalDateTime at)
{
    auto again = std::make_unique<CycleWorld>(at);
    again->t.sim.files.contents = killed.t.sim.files.contents;
    again->t.sim.state.files = killed.t.sim.state.files;
    again->t.sim.probe.windows = killed.t.sim.probe.windows;
    EXPECT_TRUE(again->start());
    again->calibrate();
    return again;
}

bool Hits(TextView feed, int position, TextView digits)
{
    const std::string drawn = ScriptedDrawService::DefaultDigits(Text(feed), u"20240315-0755");
    return Text(digits).find(static_cast<char16_t>(drawn[static_cast<std::size_t>(position)])) != Text::npos;
}

// The user does not start automatic mode after the restart: 0755 is booked once, and none of
// 0756 .. 0758 (the page got no bet for them). The restart comes before the settlement's second,
// a moment before it, and after it (a slow start-up), where the first tick catches it up.
class RestartAt : public ::testing::TestWithParam<int>
{};

TEST_P(RestartAt, TheRestoredBetIsBookedOnceAndNoLaterDrawIsBooked)
{
    CycleWorld killed{LocalDateTime{Date{2024, 3, 15}, 12, 34, 10, 0}};
    RunUntilKilled(killed, 0, u"1 3 5", u"1");
    const int ms = GetParam(); // after 12:34:00
    auto again =
        Restart(killed, LocalDateTime{Date{2024, 3, 15}, 12, 34 + ms / 60000, ms % 60000 / 1000, ms % 1000});
    window::Form1& f = again->t.form;
    again->t.sim.loop.runUntil(again->msAt(12, 35, 30));
    EXPECT_EQ(f.hitTotal + f.missTotal, 1);
    const Decimal afterFirst = f.profit;
    EXPECT_FALSE(afterFirst.isZero()) << "the bet of 0755 reached the page and was never booked";
    again->t.sim.loop.runUntil(again->msAt(12, 38, 30));
    EXPECT_TRUE(again->betClicks().empty());
    EXPECT_EQ(f.profit, afterFirst) << "draws 0756 .. 0758 booked although the page got no bet for them";
    EXPECT_FALSE(f.betPlaced);
}
INSTANTIATE_TEST_SUITE_P(Seconds, RestartAt, ::testing::Values(50000, 70500, 71200, 73000),
                         [](const auto& i) { return "ms" + std::to_string(i.param); });

// The bet was 0 2 4 on position 1 with the stake 4; the start-up's own Combo1 and Text4 differ.
TEST(RestoredBet, IsSettledAtItsPositionWithItsStake)
{
    CycleWorld twin{LocalDateTime{Date{2024, 3, 15}, 12, 34, 10, 0}};
    RunUntilKilled(twin, 1, u"0 2 4", u"4");
    const auto journal = safety::ReadJournal(twin.t.app, u"20240315-0755");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].position, 1);
    EXPECT_EQ(journal[0].digits, u"0 2 4");
    EXPECT_EQ(journal[0].stake, u"4");
    const Decimal before = twin.t.form.profit;
    twin.t.sim.loop.runUntil(twin.msAt(12, 35, 12));
    const std::optional<Decimal> twinBooked = twin.t.form.profit.minus(before);
    ASSERT_TRUE(twinBooked);

    CycleWorld killed{LocalDateTime{Date{2024, 3, 15}, 12, 34, 10, 0}};
    RunUntilKilled(killed, 1, u"0 2 4", u"4");
    auto again = Restart(killed, LocalDateTime{Date{2024, 3, 15}, 12, 34, 50, 0});
    // The start-up's own position is one where the same digits would be judged otherwise.
    int other = -1;
    for (int j = 0; j < 5 && other < 0; ++j) {
        if (Hits(again->t.form.feedName, j, u"024") != Hits(again->t.form.feedName, 1, u"024"))
            other = j;
    }
    ASSERT_GE(other, 0) << "the drawn digits tell no position from another";
    again->t.form.Combo1.setListIndex(other);
    again->t.sim.loop.runUntil(again->msAt(12, 35, 12));
    const bool hit = Hits(again->t.form.feedName, 1, u"024");
    EXPECT_EQ(again->t.form.hitTotal, hit ? 1 : 0);
    EXPECT_EQ(again->t.form.missTotal, hit ? 0 : 1);
    EXPECT_EQ(again->t.form.profit, *twinBooked) << "the restored bet is booked with another stake";
}

} // namespace
} // namespace tessaly::testing
