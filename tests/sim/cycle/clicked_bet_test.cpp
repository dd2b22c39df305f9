// Each placed bet is booked once, as it was clicked: on the draw of its own issue, with the
// digits, the row and the multiple the page got, whatever the boxes hold by the time its
// settlement books (a box open past the period's end, a plan copied since, another row, a new
// multiplier) and across a restart. The truth is the outside world's: the digits the draw
// service published and the bets the sim input recorded.
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"

#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

/// Started at 12:34:20 and calibrated, betting "9" on 万位 at 厘; issue 0755 (drawn 12:35:00)
/// draws 90906, a hit of the bet, every other issue 11111, a miss.
struct BetWorld
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    std::unique_ptr<RecordWatcher> records;

    void SetUp()
    {
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16");
        f.Combo1.setListIndex(0);
        f.Text1.setText(u"9 ");
        f.Text6.setText(u"1");
        f.Tyczq.setText(u"100"); // the digits stay unless a hit renews them
        records = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
    }
    void runUntil(int minute, int second) { w.t.sim.loop.runUntil(w.msAt(12, minute, second)); }
    std::vector<Text> linesOf(TextView period) const
    {
        std::vector<Text> found;
        for (const auto& line : records->lines) {
            if (line.text.starts_with(period))
                found.push_back(line.text);
        }
        return found;
    }
    std::string all() const
    {
        std::string s;
        for (const auto& line : records->lines)
            s += ToUtf8(FormatDateTime(FromEpochMs(line.atMs))) + "  " + ToUtf8(line.text) + "\n";
        return s;
    }
};

struct BetAsClicked : BetWorld, ::testing::Test
{
    void SetUp() override { BetWorld::SetUp(); }
};

/// What the page's bets book at 厘: each is on the issue drawn at the end of its minute, a hit
/// when the digit published at its row is among the digits clicked.
Decimal PageProfit(const CycleWorld& w, const window::Form1& f, std::int64_t beforeMs)
{
    Decimal sum;
    for (const PageBet& bet : PageBets(w.t.sim.input.events())) {
        if (bet.atMs >= beforeMs)
            continue;
        const Text issue = drawdata::RunningIssueId(drawdata::PeriodLength{}, FromEpochMs(bet.atMs));
        const std::string drawn = w.service.digitsOf(f.feedName, issue);
        const bool hit =
            bet.row >= 0 &&
            bet.digits.find(static_cast<char16_t>(drawn[static_cast<std::size_t>(bet.row)])) != Text::npos;
        sum =
            *sum.plus(PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(f.Tjiangjin.text())));
    }
    return sum;
}

// The user opens the export box at 12:35:05, after the bet on 0755, and cancels it at 12:36:20:
// the box spans 0755's settlement and the period's end, whose catch-up rules reach only the
// period of 0756. The bet on 0755 is still booked, on 0755's draw, once.
TEST_F(BetAsClicked, ABetWhoseSettlementFellInsideABoxOpenPastThePeriodsEndIsBookedOnItsOwnDraw)
{
    f.Cmdzidong.click();
    runUntil(35, 0);
    ASSERT_EQ(w.betClicks().size(), 1u);
    const std::int64_t closeAt = w.msAt(12, 36, 20);
    w.t.sim.dialogs.openForMs = [this, closeAt](const Text&) {
        return static_cast<int>(closeAt - w.t.sim.clock.nowMs());
    };
    w.t.sim.dialogs.answers.push_back(std::nullopt);
    w.t.sim.loop.at(w.msAt(12, 35, 5), [this] { f.Cmddaochu.click(); });
    runUntil(37, 30);
    const std::vector<Text> lines = linesOf(u"0755 ");
    ASSERT_EQ(lines.size(), 1u) << all();
    EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01 9 万 1")) << all();
    EXPECT_EQ(f.profit, PageProfit(w, f, w.msAt(12, 37, 0))) << all();
    EXPECT_EQ(linesOf(u"0756 ").size(), 1u) << "0756 got no bet and is settled once:\n" << all();
}

// After the bet on 0755 the user changes the window; the booking of 0755 (on time, or late:
// its draw comes only at 12:35:40) keeps to the bet the page got.
TEST_F(BetAsClicked, ABookingKeepsToTheBetClickedWhateverTheWindowHoldsByThen)
{
    struct Case
    {
        const char* name;
        int changeAtSecond; // of minute 12:35 (negative: of 12:34)
        bool drawLate;
        void (*change)(window::Form1&);
    };
    const Case cases[] = {
        {"another row", 20, true, [](window::Form1& form) { form.Combo1.setListIndex(1); }},
        {"a new unit multiplier", 20, true, [](window::Form1& form) { form.Text5.setText(u"10"); }},
        {"a new unit multiplier before the mark", -50, false,
         [](window::Form1& form) { form.Text5.setText(u"10"); }},
        {"a new stake", 20, true, [](window::Form1& form) { form.Text4.setText(u"7"); }},
        {"another bet text", -50, false, [](window::Form1& form) { form.Text1.setText(u"1 2 3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BetWorld t;
        t.SetUp();
        if (c.drawLate) {
            const std::int64_t until = t.w.msAt(12, 35, 40);
            t.w.service.fails = [until](const Text& issue, std::int64_t now) {
                return Right(issue, 4) == u"0755" && now < until;
            };
        }
        const std::int64_t changeAt =
            c.changeAtSecond >= 0 ? t.w.msAt(12, 35, c.changeAtSecond) : t.w.msAt(12, 34, -c.changeAtSecond);
        t.w.t.sim.loop.at(changeAt, [&t, &c] { c.change(t.f); });
        t.f.Cmdzidong.click();
        t.runUntil(35, 50);
        ASSERT_EQ(t.w.betClicks().size(), c.drawLate ? 1u : 2u) << t.all();
        const std::vector<Text> lines = t.linesOf(u"0755 ");
        ASSERT_EQ(lines.size(), 1u) << t.all();
        EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01 9 万 1 0001 ")) << t.all();
        EXPECT_EQ(t.f.profit, PageProfit(t.w, t.f, t.w.msAt(12, 35, 0))) << t.all();
    }
}

// External plan mode: the plan copy at 12:35:31 puts the plan tool's next plan ("1") into Text1
// while 0755 waits for its draw; the late booking tests the "9" that was clicked.
TEST_F(BetAsClicked, ALateBookingInPlanModeTestsTheDigitsClickedNotTheNextPlan)
{
    f.Twj.setText(u"50,50");
    w.t.sim.clipboard.content = u"9";
    f.Check1.setValue(1);
    const std::int64_t until = w.msAt(12, 35, 40);
    w.service.fails = [until](const Text& issue, std::int64_t now) {
        return Right(issue, 4) == u"0755" && now < until;
    };
    w.t.sim.loop.at(w.msAt(12, 35, 20), [this] { w.t.sim.clipboard.content = u"1"; });
    f.Cmdzidong.click();
    runUntil(35, 50);
    ASSERT_EQ(w.betClicks().size(), 1u);
    const std::vector<Text> lines = linesOf(u"0755 ");
    ASSERT_EQ(lines.size(), 1u) << all();
    EXPECT_TRUE(lines[0].starts_with(u"0755 12:35:00 90906 中01 9 万")) << all();
    EXPECT_EQ(f.profit, PageProfit(w, f, w.msAt(12, 35, 50))) << all();
}

// "1,,4": the stage after the miss of 0756 has no number. The bet the page got on 0756 is booked
// and written first; then automatic mode stops with a line that names the entry.
TEST_F(BetAsClicked, AnEmptyStakeEntryBooksThePlacedBetThenStopsWithALine)
{
    f.Tbts.setText(u"1,,4");
    f.Cmdzidong.click();
    runUntil(38, 20);
    ASSERT_EQ(w.betClicks().size(), 2u) << all();
    EXPECT_EQ(linesOf(u"0756 ").size(), 1u) << all();
    EXPECT_EQ(f.profit, PageProfit(w, f, w.msAt(12, 38, 20))) << all();
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(Contains(f.Text2.text(), u"倍投数列第2" + Text(cycle::kStageWithoutNumber))) << all();
}

// External plan mode with the front point Twj1 at its default "0,0": the hit check's double
// click would park the pointer in the fail-safe corner and the next entry would stop automatic
// mode. The click is left out, and the start says which point is not set.
TEST_F(BetAsClicked, TheFrontPointAtItsDefaultIsNotClickedAndAutomaticModeRunsOn)
{
    f.Twj.setText(u"50,50");
    w.t.sim.clipboard.content = u"1";
    f.Check1.setValue(1);
    ASSERT_EQ(f.Twj1.text(), u"0,0");
    f.Cmdzidong.click();
    EXPECT_TRUE(Contains(f.Text2.text(), cycle::kFrontPointNotSet));
    runUntil(38, 20);
    EXPECT_TRUE(f.automaticMode()) << all();
    EXPECT_EQ(w.betClicks().size(), 4u) << all();
    for (const auto& e : w.t.sim.input.events())
        EXPECT_FALSE(e.kind == platform::sim::InputEvent::Kind::Move && e.x < 4 && e.y < 4) << e.atMs;
    EXPECT_EQ(f.profit, PageProfit(w, f, w.msAt(12, 38, 20))) << all();
}

// The copy point still at its "0,0" copies nothing, and every period would bet the plan of the
// last copy: the start says so, as for the front point, and names the copy point alone.
TEST_F(BetAsClicked, TheCopyPointAtItsDefaultIsToldAtTheStart)
{
    f.Twj1.setText(u"60,60");
    f.Twj.setText(u"0,0");
    f.Check1.setValue(1);
    f.Cmdzidong.click();
    EXPECT_TRUE(Contains(f.Text2.text(), cycle::kCopyPointNotSet)) << ToUtf8(f.Text2.text());
    EXPECT_FALSE(Contains(f.Text2.text(), cycle::kFrontPointNotSet));
    f.Cmdstop.click();
    f.Twj.setText(u"50,50");
    const Text before = f.Text2.text();
    f.Cmdzidong.click();
    EXPECT_EQ(f.Text2.text(), before) << "a calibrated copy point is not warned about";
}

// Killed at 12:36:00 while 0755 waits for its draw (unavailable until 12:37:30), restarted at
// 12:36:10: the bet on 0755 is neither the running issue's nor the one just drawn, and is still
// booked, on 0755's draw, once.
TEST(BetAsClickedRestart, APendingSettlementIsBookedOnItsOwnDrawAfterARestart)
{
    const auto fails = [](CycleWorld& w) {
        const std::int64_t until = w.msAt(12, 37, 30);
        w.service.fails = [until](const Text& issue, std::int64_t now) {
            return Right(issue, 4) == u"0755" && now < until;
        };
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
    };
    CycleWorld killed{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    fails(killed);
    ASSERT_TRUE(killed.start());
    killed.calibrate();
    killed.t.form.Combo1.setListIndex(0);
    killed.t.form.Text1.setText(u"9 ");
    killed.t.form.Cmdzidong.click();
    killed.t.sim.loop.runUntil(killed.msAt(12, 36, 0));
    ASSERT_EQ(killed.betClicks().size(), 1u);
    ASSERT_EQ(killed.t.form.hitTotal + killed.t.form.missTotal, 0) << "0755 was settled before the kill";

    CycleWorld again{LocalDateTime{Date{2024, 3, 15}, 12, 36, 10, 0}};
    fails(again);
    again.t.sim.files.contents = killed.t.sim.files.contents;
    again.t.sim.state.files = killed.t.sim.state.files;
    ASSERT_TRUE(again.start());
    again.calibrate();
    RecordWatcher records(again.t.form.Text2, again.t.sim.clock);
    again.t.sim.loop.runUntil(again.msAt(12, 38, 30));
    int lines0755 = 0;
    for (const auto& line : records.lines) {
        if (line.text.starts_with(u"0755 ")) {
            ++lines0755;
            EXPECT_TRUE(line.text.starts_with(u"0755 12:35:00 90906 中01 9 万 1")) << ToUtf8(line.text);
        }
    }
    EXPECT_EQ(lines0755, 1) << ToUtf8(again.t.form.Text2.text());
    EXPECT_EQ(again.t.form.profit, PageProfit(killed, killed.t.form, killed.msAt(12, 36, 0)))
        << ToUtf8(again.t.form.Text2.text());

    // A second restart finds the settlement done in the journal and books nothing again.
    CycleWorld third{LocalDateTime{Date{2024, 3, 15}, 12, 38, 40, 0}};
    third.t.sim.files.contents = again.t.sim.files.contents;
    third.t.sim.state.files = again.t.sim.state.files;
    ASSERT_TRUE(third.start());
    third.t.sim.loop.runUntil(third.msAt(12, 39, 30));
    EXPECT_TRUE(third.t.form.profit.isZero()) << ToUtf8(third.t.form.Text2.text());
}

} // namespace
} // namespace tessaly::testing
