// Money follows the bets the page got: a draw without a clicked bet of its own books no money,
// moves no stake stage and fires no stop rule, also after a manual bet on an earlier issue or
// one whose entry crossed the period's end. The truth is the page's bets as the sim input
// recorded them and the digits the draw service published.
#include "cycle_world.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"
#include "stake/ledger_file.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace tessaly::testing {
namespace {

struct MoneyWorld
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    std::unique_ptr<RecordWatcher> records;

    /// `hitIssue` (the last four digits) draws 90906, a hit of "9" at 万; every other 11111.
    void start(Text hitIssue, int lottery = 0)
    {
        w.service.digitsOf = [hitIssue](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == hitIssue ? "90906" : "11111");
        };
        ASSERT_TRUE(w.start());
        w.betNineOnWan(lottery);
        records = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
    }
    void manualBetAt(std::int64_t ms)
    {
        w.t.sim.loop.at(ms, [this] { f.cmdtest.click(); });
    }
    /// The record lines that book money ("… 万 1 …" with a non-zero amount), per period.
    std::map<Text, int> moneyLines() const
    {
        std::map<Text, int> booked;
        for (const auto& line : records->lines) {
            if (line.text.size() > 5 && line.text[4] == u' ' && Contains(line.text, u" 万 1 ") &&
                !Contains(line.text, u" 0.0000"))
                ++booked[line.text.substr(0, 4)];
        }
        return booked;
    }
    std::string all() const { return records->timed(); }
};

// One manual bet on 0756 (12:35:20), then none: 0757 and 0758 got no bet and book no money.
TEST(MoneyFollowsBet, DrawsAfterAManualBetAreShownOnly)
{
    MoneyWorld t;
    t.start(u"0000");
    t.manualBetAt(t.w.msAt(12, 35, 20));
    t.w.t.sim.loop.runUntil(t.w.msAt(12, 38, 30));
    ASSERT_EQ(t.w.betClicks().size(), 1u) << ToUtf8(t.f.Text2.text());
    EXPECT_EQ(t.f.profit, PageProfit(t.w, t.f)) << t.all();
    EXPECT_EQ((std::map<Text, int>{{u"0756", 1}}), t.moneyLines()) << t.all();
    for (const auto& line : t.records->lines)
        EXPECT_FALSE(Contains(line.text, u"连挂")) << "a stop rule for an idle window:\n" << t.all();
}

// 手动 at 12:35:58.5: the bet button goes in after 12:36:00, so the bet is on 0757, and 0756
// (no bet) books nothing. A five-minute lottery the same: 手动 at 12:36:40 (on 0152) and at
// 12:44:58.5 (its button in the next period's).
TEST(MoneyFollowsBet, ABetCrossingThePeriodsEndBooksOnlyTheIssueItWentIn)
{
    for (const bool five : {false, true}) {
        SCOPED_TRACE(five ? "five-minute" : "one-minute");
        MoneyWorld t;
        t.start(five ? u"0152" : u"0757", five ? 2 : 0);
        ASSERT_EQ(drawdata::PeriodLengthOf(t.f).periodMinutes, five ? 5 : 1);
        const std::vector<std::int64_t> at =
            five ? std::vector<std::int64_t>{t.w.msAt(12, 36, 40), t.w.msAt(12, 44, 58) + 500}
                 : std::vector<std::int64_t>{t.w.msAt(12, 35, 58) + 500};
        for (const std::int64_t ms : at)
            t.manualBetAt(ms);
        t.w.t.sim.loop.runUntil(t.w.msAt(12, five ? 51 : 38, 0));
        const drawdata::PeriodLength length = drawdata::PeriodLengthOf(t.f);
        std::map<Text, int> page;
        for (const PageBet& bet : PageBets(t.w.t.sim.input.events()))
            ++page[Right(drawdata::RunningIssueId(length, FromEpochMs(bet.atMs)), 4)];
        ASSERT_EQ(page.size(), at.size()) << t.all();
        EXPECT_EQ(page, t.moneyLines()) << t.all();
        EXPECT_EQ(t.f.profit, PageProfit(t.w, t.f)) << t.all();
    }
}

// Automatic mode bets "9" on the first lottery's 0755 (a hit there only), and the user switches
// to the second lottery at 12:34:40: the page's one bet books against the first lottery's own
// draw, in that lottery's ledger file, and the second lottery's 0755 (no bet) books nothing.
TEST(MoneyFollowsBet, ALotterySwitchBooksTheOldLotterysBetOnItsOwnDraw)
{
    MoneyWorld t;
    t.start(u"0000");
    const Text first = t.f.feedName;
    t.w.service.digitsOf = [first](const Text& feed, const Text& issue) {
        return std::string(feed == first && Right(issue, 4) == u"0755" ? "90906" : "11111");
    };
    t.f.Cmdzidong.click();
    t.w.t.sim.loop.runUntil(t.w.msAt(12, 34, 40));
    ASSERT_EQ(t.w.betClicks().size(), 1u);
    const std::vector<PageBet> page = PageBets(t.w.t.sim.input.events());
    t.f.Combo2.setListIndex(1);
    t.w.calibrate();
    t.f.Text1.setText(u"9 ");
    t.f.Text6.setText(u"1");
    ASSERT_NE(t.f.feedName, first);
    t.w.t.sim.loop.runUntil(t.w.msAt(12, 35, 30)); // before the second lottery's first bet
    ASSERT_EQ(t.w.betClicks().size(), 1u);
    ASSERT_EQ(page.size(), 1u);
    const Decimal expected =
        PageBooking(page[0], true, *Decimal::Parse(u"0.002"), *Decimal::Parse(t.f.Tjiangjin.text()));
    EXPECT_EQ(t.f.profit, expected) << t.all();
    // The bet's row is in the first lottery's file; the second lottery's 0755 books flag 0 only.
    int rows = 0;
    const std::string firstFile = ToUtf8(stake::LedgerFileName(first, Date{2024, 3, 15}));
    for (const auto& [path, bytes] : t.w.t.sim.dataFiles.contents) {
        if (ToUtf8(path).ends_with(firstFile))
            rows += bytes.find("20240315-0755") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(rows, 1) << t.all();
}

// Automatic mode bets on the five-minute lottery's 0152 (at 12:35:55, due at 12:40:11), and the
// user switches to a one-minute lottery at 12:36:20 and lets automatic mode run: the old bet
// waiting for its draw holds up none of the new lottery's settlements, so a bet goes in every
// minute, and every bet books once against its own lottery's published digits.
TEST(MoneyFollowsBet, ABetOnTheOldLotteryHoldsUpNoneOfTheNewLotterysDraws)
{
    MoneyWorld t;
    t.start(u"0000", 2);
    const Text five = t.f.feedName;
    t.w.service.digitsOf = [](const Text&, const Text& issue) {
        return std::string(Right(issue, 4) == u"0152" || Right(issue, 4) == u"0758" ? "90906" : "11111");
    };
    t.f.Cmdzidong.click();
    t.w.t.sim.loop.runUntil(t.w.msAt(12, 36, 20));
    ASSERT_EQ(t.w.betClicks().size(), 1u) << t.all();
    t.f.Combo2.setListIndex(0);
    t.w.calibrate();
    t.f.Text1.setText(u"9 ");
    t.f.Text6.setText(u"1");
    ASSERT_NE(t.f.feedName, five);
    t.w.t.sim.loop.runUntil(t.w.msAt(12, 41, 30));

    Decimal page;
    std::map<Text, int> bets;
    for (const PageBet& bet : PageBets(t.w.t.sim.input.events())) {
        const bool old = bet.atMs < t.w.msAt(12, 36, 20);
        const drawdata::PeriodLength length = old ? drawdata::PeriodLength{5, 288} : drawdata::PeriodLength{};
        const Text issue = drawdata::RunningIssueId(length, FromEpochMs(bet.atMs));
        ++bets[Right(issue, 4)];
        const bool hit = bet.hitBy(t.w.service.digitsOf(old ? five : t.f.feedName, issue));
        page = *page.plus(
            PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(t.f.Tjiangjin.text())));
    }
    EXPECT_EQ((std::map<Text, int>{
                  {u"0152", 1}, {u"0757", 1}, {u"0758", 1}, {u"0759", 1}, {u"0760", 1}, {u"0761", 1}}),
              bets)
        << t.all();
    EXPECT_EQ(t.f.profit, page) << t.all();
    EXPECT_EQ(t.moneyLines()[u"0152"], 1) << t.all();
    // Each of the new lottery's draws is booked at its own settlement mark, so the next bet
    // carries its stage: 0757 at 12:37:11, not after the old lottery's draw at 12:40:11.
    for (const auto& line : t.records->lines) {
        if (line.text.starts_with(u"0757 ")) {
            EXPECT_LT(line.atMs, t.w.msAt(12, 37, 30)) << t.all();
        }
    }
}

} // namespace
} // namespace tessaly::testing
