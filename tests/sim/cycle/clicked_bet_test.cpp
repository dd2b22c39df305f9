// Each placed bet is booked once, as it was clicked: on the draw of its own issue, with the
// digits, the row and the multiple the page got, whatever the boxes hold by the time its
// settlement books (a box open past the period's end, a plan copied since, another row, a new
// multiplier) and across a restart. The truth is the outside world's: the digits the draw
// service published and the bets the sim input recorded.
#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"
#include "stake/ledger_file.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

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
    std::string all() const { return records->timed(); }
};

struct BetAsClicked : BetWorld, ::testing::Test
{
    void SetUp() override { BetWorld::SetUp(); }
};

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

/// The ledger rows of an issue in the files on disk, split at the commas (no field of these
/// rows needs quoting).
std::vector<std::vector<std::string>> LedgerRowsOf(const CycleWorld& w, const Text& issue)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& [path, bytes] : w.t.sim.dataFiles.contents) {
        for (const std::string& line : stake::CompleteLedgerLines(bytes)) {
            std::vector<std::string> fields;
            std::stringstream in(line);
            for (std::string field; std::getline(in, field, ',');)
                fields.push_back(field);
            if (fields.size() > 11 && fields[1] == ToUtf8(issue))
                rows.push_back(std::move(fields));
        }
    }
    return rows;
}

/// Every page bet clicked before `beforeMs` is booked once, on its issue's published digits, as
/// the page holds it: the hit or miss, the digits and their count, the amount in the record line
/// and in the ledger row on disk, and the profit.
/// `page` is the input the page got; `w` the world whose draws and disk book it.
void ExpectBookedAsThePageHoldsIt(const std::vector<platform::sim::InputEvent>& page, const CycleWorld& w,
                                  const RecordWatcher& records, std::int64_t beforeMs, const std::string& all)
{
    const window::Form1& f = w.t.form;
    Decimal profit;
    for (const PageBet& bet : PageBets(page)) {
        if (bet.atMs >= beforeMs)
            continue;
        const Text issue = drawdata::RunningIssueId(drawdata::PeriodLength{}, FromEpochMs(bet.atMs));
        SCOPED_TRACE(ToUtf8(issue) + ": the page holds " + ToUtf8(bet.digits));
        const std::string drawn = w.service.digitsOf(f.feedName, issue);
        const bool hit = bet.hitBy(drawn);
        const Decimal booking =
            PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(f.Tjiangjin.text()));
        profit = *profit.plus(booking);
        const Text amount = (hit ? booking : *Decimal().minus(booking)).toText();
        std::vector<Text> lines;
        for (const auto& line : records.lines) {
            if (line.text.starts_with(Right(issue, 4) + u" "))
                lines.push_back(line.text);
        }
        ASSERT_EQ(lines.size(), 1u) << all;
        const std::vector<Text> fields = RecordLineFields(lines[0]);
        ASSERT_EQ(fields.size(), 9u) << all;
        EXPECT_EQ(fields[2], FromAscii(drawn)) << all;
        EXPECT_EQ(Left(fields[3], 1), hit ? u"中" : u"挂") << all;
        EXPECT_EQ(fields[4], bet.digits) << all;
        EXPECT_EQ(fields[7], FormatFourDigits(*ToInt16(bet.multiple))) << all;
        EXPECT_EQ(Decimal::Parse(fields[8])->toText(), amount) << all;
        const auto rows = LedgerRowsOf(w, issue);
        ASSERT_EQ(rows.size(), 1u) << all;
        EXPECT_EQ(rows[0][5], ToUtf8(bet.digits)) << all;
        EXPECT_EQ(rows[0][6], std::to_string(bet.digits.size())) << all;
        EXPECT_EQ(Decimal::Parse(FromUtf8(rows[0][9]))->toText(), amount) << all;
        EXPECT_EQ(rows[0][11].substr(0, 3), hit ? "中" : "挂") << all;
    }
    EXPECT_EQ(f.profit.toText(), profit.toText()) << all;
}

// The page toggles a digit at each click, and the legacy codes click "10" as the free point and
// "11" as number point 11: the page then holds other digits than the text names. Each bet text
// is bet on 0755 (a miss of what the page holds) and on 0756 (a hit of it), at 万; the booking
// of both follows the page. The texts: a plan copied as "1,1,3", a typed "113" (number point 11
// and 3), "1 10 5" (1, the free point, 5) and a text of the user's own with repeats.
TEST(BetAsThePageHoldsIt, EachBetTextIsBookedWithTheDigitsThePageHolds)
{
    struct Case
    {
        const char* name;
        const char16_t* plan; // copied from the plan tool when set, else typed into Text1
        const char16_t* text;
        const char* miss; // 0755's digits
        const char* hit;  // 0756's
    };
    const Case cases[] = {
        {"a plan with a repeat", u"1,1,3", nullptr, "21111", "12222"},
        {"1 10 5: the free point", nullptr, u"1 10 5", "01111", "51111"},
        {"the user's own digits with repeats", nullptr, u"5 3 5 7 3", "21111", "51111"},
    };
    // Each case in its own call, so that a failed assertion ends that case only.
    const auto run = [](const Case& c) {
        BetWorld t;
        t.SetUp();
        const std::string miss = c.miss, hit = c.hit;
        t.w.service.digitsOf = [miss, hit](const Text&, const Text& issue) {
            return Right(issue, 4) == u"0755"   ? miss
                   : Right(issue, 4) == u"0756" ? hit
                                                : std::string("99999");
        };
        if (c.plan) {
            t.f.Twj.setText(u"50,50");
            t.f.Twj1.setText(u"60,60");
            t.w.t.sim.clipboard.content = c.plan;
            t.f.Check1.setValue(1);
        } else {
            t.f.Text1.setText(c.text);
        }
        t.f.Cmdzidong.click();
        t.runUntil(36, 30);
        ASSERT_EQ(t.w.betClicks().size(), 2u) << t.all();
        const std::vector<PageBet> page = PageBets(t.w.t.sim.input.events());
        EXPECT_FALSE(page[0].hitBy(miss)) << "0755 misses what the page holds: " << ToUtf8(page[0].digits);
        EXPECT_TRUE(page[1].hitBy(hit)) << "0756 hits what the page holds: " << ToUtf8(page[1].digits);
        ExpectBookedAsThePageHoldsIt(t.w.t.sim.input.events(), t.w, *t.records, t.w.msAt(12, 36, 30),
                                     t.all());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

// A text that names no digit the entry could click on a number button ("10" is the free point,
// "11" number point 11) would send the page's bet button with nothing selected: automatic mode
// stops before the first click of the entry, with the reason, and the page gets no bet.
TEST(BetAsThePageHoldsIt, ATextWithoutADigitToClickEntersNoBetAndStops)
{
    for (const char16_t* text : {u"10", u"11", u"10 11"}) {
        SCOPED_TRACE(ToUtf8(Text(text)));
        BetWorld t;
        t.SetUp();
        t.f.Text1.setText(text);
        t.f.Cmdzidong.click();
        t.runUntil(36, 30);
        EXPECT_TRUE(t.w.betClicks().empty()) << t.all();
        EXPECT_TRUE(PageBets(t.w.t.sim.input.events()).empty());
        EXPECT_FALSE(t.f.automaticMode());
        EXPECT_TRUE(Contains(t.f.Text2.text(), automation::kNoDigitReason)) << t.all();
        EXPECT_TRUE(t.f.profit.isZero()) << t.all();
    }
}

/// Killed at 12:36:00 with automatic mode's bet of `betText` on 0755 waiting for its draw
/// (`drawn`, withheld until 12:37:30; every other issue draws `others`), restarted at 12:36:10 and
/// run to 12:38:30, the records box of the restarted program watched.
struct WithheldAcrossARestart
{
    WithheldAcrossARestart(Text betText, std::string drawn, std::string others)
    {
        const auto draws = [drawn, others](CycleWorld& w) {
            const std::int64_t until = w.msAt(12, 37, 30);
            w.service.fails = [until](const Text& issue, std::int64_t now) {
                return Right(issue, 4) == u"0755" && now < until;
            };
            w.service.digitsOf = [drawn, others](const Text&, const Text& issue) {
                return Right(issue, 4) == u"0755" ? drawn : others;
            };
        };
        draws(killed);
        started = killed.start();
        killed.calibrate();
        killed.t.form.Combo1.setListIndex(0);
        killed.t.form.Text1.setText(betText);
        killed.t.form.Cmdzidong.click();
        killed.t.sim.loop.runUntil(killed.msAt(12, 36, 0));

        draws(again);
        again.t.sim.files.contents = killed.t.sim.files.contents;
        again.t.sim.state.files = killed.t.sim.state.files;
        started = again.start() && started;
        again.calibrate();
        records = std::make_unique<RecordWatcher>(again.t.form.Text2, again.t.sim.clock);
        again.t.sim.loop.runUntil(again.msAt(12, 38, 30));
    }
    CycleWorld killed{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    CycleWorld again{LocalDateTime{Date{2024, 3, 15}, 12, 36, 10, 0}};
    std::unique_ptr<RecordWatcher> records;
    bool started = false;
};

// Killed at 12:36:00 while 0755 waits for its draw (unavailable until 12:37:30), restarted at
// 12:36:10: the bet on 0755 is neither the running issue's nor the one just drawn, and is still
// booked, on 0755's draw, once.
TEST(BetAsClickedRestart, APendingSettlementIsBookedOnItsOwnDrawAfterARestart)
{
    WithheldAcrossARestart t(u"9 ", "90906", "11111");
    ASSERT_TRUE(t.started);
    CycleWorld& killed = t.killed;
    CycleWorld& again = t.again;
    ASSERT_EQ(killed.betClicks().size(), 1u);
    ASSERT_EQ(killed.t.form.hitTotal + killed.t.form.missTotal, 0) << "0755 was settled before the kill";
    int lines0755 = 0;
    for (const auto& line : t.records->lines) {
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

// Killed at 12:36:00 with a bet of "5 3 5 7 3" on 0755 waiting for its draw (51111, unavailable
// until 12:37:30), restarted at 12:36:10: the restart books the bet from its journal line, with
// the digits the page holds.
TEST(BetAsThePageHoldsIt, ARestartBooksTheJournalsBetWithTheDigitsThePageHolds)
{
    WithheldAcrossARestart t(u"5 3 5 7 3", "51111", "22222");
    ASSERT_TRUE(t.started);
    ASSERT_EQ(t.killed.betClicks().size(), 1u);
    ASSERT_TRUE(t.again.betClicks().empty()) << "the restarted program enters no bet of its own";
    ExpectBookedAsThePageHoldsIt(t.killed.t.sim.input.events(), t.again, *t.records, t.killed.msAt(12, 36, 0),
                                 ToUtf8(t.again.t.form.Text2.text()));
}

} // namespace
} // namespace tessaly::testing
