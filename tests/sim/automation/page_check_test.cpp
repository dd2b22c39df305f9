// The bet entry looks at the page before and after each click, against the references taken of
// the sim's betting page. The page's own record (the bets it took and refused) is the truth: a
// bet is handed to the settlement exactly when the page took it, whatever fault the page shows
// before the entry or at a moment inside it, and the journal's page mark says the same.

#include "automation/bet_entry.h"
#include "automation/click_map.h"
#include "automation/page_look.h"
#include "automation/page_references.h"
#include "cycle/cycle_loop.h"
#include "cycle/operator_safety.h"
#include "drawdata/issue_clock.h"
#include "platform/sim/sim_betting_page.h"
#include "safety/bet_journal.h"
#include "safety/window_guard.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

using pagecheck::PageSeen;
using platform::sim::PageFault;
using platform::sim::SimBettingPage;
using safety::PageMark;

constexpr TextView kIssue = u"20240315-0721";

Text PointText(pagecheck::Point p)
{
    return FormatInt(p.x) + u"," + FormatInt(p.y);
}

/// A window calibrated on the sim's page, row 百位, betting 1 3 5 at a multiple of 2.
class PageCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.selectLottery(0);
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(row);
        f.Combo1.setListIndex(2);
        for (int d = 0; d <= 9; ++d)
            f.Tww[static_cast<std::size_t>(d)].setText(PointText(page.digitPoint(0, d)));
        f.Texcha.setText(FormatInt(SimBettingPage::kRowPitch));
        f.Tbt.setText(PointText(page.multiplierPoint()));
        f.Tok.setText(PointText(page.betPoint()));
        f.Text1.setText(u"1 3 5");
        f.Text4.setText(u"2");
        f.Text5.setText(u"1");
        // The calibration's references, taken as 试点 takes them, with Zephrin's window aside.
        t.sim.screen.page = &page;
        t.sim.windowing.rect = {700, 400, 1200, 760};
        const ReferencesTaken taken = TakePageReferences(t.app);
        ASSERT_TRUE(taken.without.empty());
        f.pageReferences = taken.references;
        ASSERT_TRUE(PageReferencesUsable(f));
        ASSERT_TRUE(page.bets().empty());
        t.setTime(12, 1, 0); // the entry starts a minute in
        t.deploy.traceFile = u"/sim/trace/trace.txt";
        start = t.sim.clock.nowMs();
    }

    /// The mark the journal keeps of the entry's bet; none without a journal line or a mark.
    std::optional<PageMark> Mark()
    {
        const auto lines = safety::ReadJournal(t.app, kIssue);
        if (lines.empty())
            return std::nullopt;
        return safety::PageMarkOf(t.app, f.feedName, kIssue, lines.back().time);
    }
    bool JournalHoldsTheBet() { return !safety::ReadJournal(t.app, kIssue).empty(); }
    bool RowSelected()
    {
        for (int d = 0; d <= 10; ++d) {
            if (page.selected(2, d))
                return true;
        }
        return false;
    }

    testing::SimApp t;
    window::Form1& f = t.form;
    SimBettingPage page{t.sim.clock, t.sim.input};
    std::int64_t start = 0;
};

TEST_F(PageCheck, ABetThePageTookIsHandedOverAndMarkedTaken)
{
    const EntryEnd end = EnterBet(t.app, kIssue);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows[2], (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(page.bets()[0].multiplier, "2");
    ASSERT_TRUE(end.bet);
    EXPECT_EQ(end.bet->page, PageSeen::Taken);
    EXPECT_EQ(end.bet->digits, u"1 3 5");
    EXPECT_TRUE(end.stopReason.empty());
    EXPECT_EQ(Mark(), PageMark::Taken);
    // A prompt page costs the entry no time beyond its own waits.
    EXPECT_EQ(t.sim.clock.nowMs() - start, 3700);
}

struct FaultCase
{
    const char* name;
    PageFault fault;
    int amount;
    int atMs;          // after the entry's start; -1: before it
    bool taken;        // the page takes the bet
    const char* named; // what the stop line names, when it stops
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class Faults : public PageCheck, public ::testing::WithParamInterface<FaultCase>
{};

// The entry clicks the digits at +1500, +1800 and +2100, the field at +2400, types by +2700 and
// clicks the bet button at +3700.
TEST_P(Faults, TheSettlementGetsABetExactlyWhenThePageTookOne)
{
    const FaultCase& c = GetParam();
    if (c.atMs < 0)
        page.setFault(c.fault, c.amount);
    else
        page.setFaultAt(start + c.atMs, c.fault, c.amount);
    const EntryEnd end = EnterBet(t.app, kIssue);
    t.sim.clock.advance(5000); // a slow bet the page still had pending is in its record by now

    ASSERT_EQ(end.bet.has_value(), !page.bets().empty()) << "booked and taken must agree";
    ASSERT_EQ(page.bets().size(), c.taken ? 1u : 0u);
    if (c.taken) {
        EXPECT_EQ(page.bets()[0].rows[2], (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(end.bet->page, PageSeen::Taken);
        EXPECT_EQ(Mark(), PageMark::Taken);
        return;
    }
    EXPECT_NE(end.stopReason.find(FromUtf8(c.named)), Text::npos) << ToUtf8(end.stopReason);
    EXPECT_NE(end.stopReason.find(kLookFailedLead), Text::npos);
    // A journal line is only written for a bet button clicked, and then marked not taken.
    if (JournalHoldsTheBet()) {
        EXPECT_EQ(Mark(), PageMark::NotTaken);
    }
    // The page is left clean, or the user is told to clear it.
    EXPECT_TRUE(!RowSelected() || f.pagePartlyEntered);
    EXPECT_EQ(f.pagePartlyEntered, end.stopReason.find(kPartlyEnteredNote) != Text::npos);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(
        FaultCase{"overlay_before", PageFault::Overlay, -1, -1, false, "第1步"},
        FaultCase{"scroll_before", PageFault::Scroll, 30, -1, false, "第1步"},
        FaultCase{"nudge_before", PageFault::Scroll, 3, -1, false, "the page moved by 0,-3"},
        FaultCase{"zoom_before", PageFault::Zoom, 125, -1, false, "第1步"},
        FaultCase{"disabled_before", PageFault::Disabled, -1, -1, false, "第1步"},
        FaultCase{"refuse_before", PageFault::Refuse, -1, -1, false, "第4步"},
        FaultCase{"slow_before", PageFault::SlowBet, 2000, -1, true, ""},
        FaultCase{"overlay_between_digits", PageFault::Overlay, -1, 1650, false,
                  "第2步(点击号码后),百位 数字1"},
        FaultCase{"scroll_between_digits", PageFault::Scroll, 30, 1650, false,
                  "第2步(点击号码后),百位 数字1"},
        FaultCase{"zoom_between_digits", PageFault::Zoom, 125, 1650, false, "第2步(点击号码后),百位 数字1"},
        FaultCase{"disabled_between_digits", PageFault::Disabled, -1, 1650, false,
                  "第2步(点击号码后),百位 数字1"},
        FaultCase{"nudge_after_a_click", PageFault::Scroll, 3, 1850, false,
                  "第2步(点击号码后),百位 数字3:the page moved by 0,-3"},
        FaultCase{"overlay_before_the_bet_button", PageFault::Overlay, -1, 3000, false, "点击前"},
        FaultCase{"refuse_before_the_bet_button", PageFault::Refuse, -1, 3000, false, "第4步"},
        FaultCase{"slow_before_the_bet_button", PageFault::SlowBet, 2000, 3000, true, ""}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(PageCheck, ARefusedBetIsClearedFromThePageByClickingItsDigitsAgain)
{
    page.setFault(PageFault::Refuse);
    const EntryEnd end = EnterBet(t.app, kIssue);
    ASSERT_EQ(page.refused().size(), 1u);
    EXPECT_FALSE(end.bet);
    EXPECT_FALSE(RowSelected());
    EXPECT_FALSE(f.pagePartlyEntered);
    EXPECT_EQ(Mark(), PageMark::NotTaken);
    // The stop line names the step, the row and the picture kept beside the trace.
    const Text picture = u"/sim/trace/pagecheck-20240315-120112.ppm";
    EXPECT_EQ(end.stopReason, Text(kLookFailedLead) +
                                  u"第4步(点击投注后),百位:所选号码仍在,页面没有接受投注,截图 " + picture +
                                  Text(kLookNotTakenEnd));
    ASSERT_EQ(t.sim.files.contents.count(picture), 1u);
    EXPECT_TRUE(t.sim.files.contents.at(picture).starts_with("P6\n"));
}

TEST_F(PageCheck, WithoutATraceNoPictureIsKept)
{
    t.deploy.traceFile.clear();
    page.setFault(PageFault::Overlay);
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_EQ(end.stopReason.find(u"截图"), Text::npos);
    for (const auto& [path, bytes] : t.sim.files.contents)
        EXPECT_FALSE(bytes.starts_with("P6\n")) << ToUtf8(path);
}

// A digit the page would not select (its point calibrated off the button) stops the entry at
// that click, and the digit selected before it is clicked off again.
TEST_F(PageCheck, ADigitThatDoesNotTurnSelectedStopsTheEntryAndItsFirstDigitIsTakenOff)
{
    pagecheck::Point off = page.digitPoint(2, 3);
    off.y += 18; // between the rows, where the page has no button
    f.Tww[3].setText(PointText({off.x, off.y - 2 * SimBettingPage::kRowPitch}));
    auto& ref = f.pageReferences->digits[2][3];
    ref.at = off;
    ref.looks.unselected = page.capture(pagecheck::ReferenceRect(off)).value();
    ref.looks.selected = ref.looks.unselected;
    ref.looks.selected.fill({0, 0, 3, 3}, {204, 51, 51});
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_NE(end.stopReason.find(u"第2步(点击号码后),百位 数字3:应为已选,却显示为未选"), Text::npos)
        << ToUtf8(end.stopReason);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_FALSE(JournalHoldsTheBet());
    EXPECT_FALSE(RowSelected());
    EXPECT_FALSE(f.pagePartlyEntered);
}

/// The sim page's screen on which, from a moment on, one more digit shows selected (someone
/// else's click, a page that selects on its own): the entry must see it beside its own.
class AlsoSelectedFrom final : public platform::ScreenCapture
{
public:
    AlsoSelectedFrom(SimBettingPage& page, platform::sim::SimClock& clock, std::int64_t fromMs,
                     pagecheck::Point at, pagecheck::Image selected)
        : page_(page), clock_(clock), fromMs_(fromMs), at_(at), selected_(std::move(selected))
    {}
    bool available() override { return true; }
    std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) override
    {
        std::optional<pagecheck::Image> shot = page_.capture(area);
        if (!shot || clock_.nowMs() < fromMs_)
            return shot;
        const pagecheck::Rect r = pagecheck::ReferenceRect(at_);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const int sx = r.x + x - area.x, sy = r.y + y - area.y;
                if (sx >= 0 && sy >= 0 && sx < shot->width() && sy < shot->height())
                    shot->set(sx, sy, selected_.at(x, y));
            }
        }
        return shot;
    }

private:
    SimBettingPage& page_;
    platform::sim::SimClock& clock_;
    std::int64_t fromMs_;
    pagecheck::Point at_;
    pagecheck::Image selected_;
};

TEST_F(PageCheck, AnotherDigitTurningSelectedBesideTheClickedOneStopsTheEntry)
{
    const auto& seven = f.pageReferences->digits[2][7];
    AlsoSelectedFrom screen(page, t.sim.clock, start + 1850, seven.at, seven.looks.selected);
    t.sim.screen.page = &screen;
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_NE(end.stopReason.find(u"第2步(点击号码后),百位 数字7:应为未选,却显示为已选"), Text::npos)
        << ToUtf8(end.stopReason);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_FALSE(JournalHoldsTheBet());
    // Its own digits are clicked off again; the one it never clicked is the user's to clear.
    EXPECT_FALSE(page.selected(2, 1));
    EXPECT_FALSE(page.selected(2, 3));
    EXPECT_TRUE(f.pagePartlyEntered);
}

// The field holds another multiple than at calibration, long enough to reach its point.
TEST_F(PageCheck, AFieldHoldingAnotherMultipleIsStillTheField)
{
    const pagecheck::Point field = page.multiplierPoint();
    t.sim.input.moveTo(field.x, field.y);
    t.sim.input.leftClick();
    t.sim.input.keyDown(platform::kVkBack);
    t.sim.input.keyUp(platform::kVkBack);
    for (const int digit : {1, 2, 8, 0, 0, 0, 0}) {
        t.sim.input.keyDown(platform::kVk0 + digit);
        t.sim.input.keyUp(platform::kVk0 + digit);
    }
    ASSERT_EQ(page.multiplier(), "1280000");
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_TRUE(end.stopReason.empty()) << ToUtf8(end.stopReason);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].multiplier, "2");
    ASSERT_TRUE(end.bet);
}

// The field's point calibrated beside the field: the multiple goes nowhere, the field's look does
// not change, and no bet button is clicked.
TEST_F(PageCheck, AMultipleThatDoesNotReachTheFieldStopsBeforeTheBetButton)
{
    pagecheck::Point beside = page.multiplierPoint();
    beside.y += 30;
    f.Tbt.setText(PointText(beside));
    f.pageReferences->multiplier = {beside, page.capture(pagecheck::ReferenceRect(beside)).value()};
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_NE(end.stopReason.find(u"第3步(输入倍数后),倍率输入框:没有变化"), Text::npos)
        << ToUtf8(end.stopReason);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_TRUE(page.refused().empty());
    EXPECT_FALSE(JournalHoldsTheBet());
    EXPECT_FALSE(RowSelected());
}

TEST_F(PageCheck, DigitsSomeoneElseLeftSelectedStopTheEntryBeforeItsFirstClick)
{
    t.sim.input.moveTo(page.digitPoint(2, 7).x, page.digitPoint(2, 7).y);
    t.sim.input.leftClick();
    const std::size_t before = t.sim.input.events().size();
    const EntryEnd end = EnterBet(t.app, kIssue);
    EXPECT_EQ(t.sim.input.events().size(), before);
    EXPECT_NE(end.stopReason.find(
                  u"第1步(第一次点击前),百位 数字7:应为未选,却显示为已选,页面上已有选中的号码,请先清除"),
              Text::npos)
        << ToUtf8(end.stopReason);
    EXPECT_TRUE(page.bets().empty());
}

// A page that keeps its row after a bet: the row still showing exactly the bet is a bet sent.
TEST_F(PageCheck, APageThatKeepsItsRowShowsTheBetSent)
{
    f.pageReferences->kind = pagecheck::PageKind::KeepsRow;
    page.setFault(PageFault::Refuse); // the sim's page keeps the row only when it refuses
    const EntryEnd end = EnterBet(t.app, kIssue);
    ASSERT_TRUE(end.bet);
    EXPECT_EQ(end.bet->page, PageSeen::Sent);
    EXPECT_EQ(Mark(), PageMark::Sent);
    EXPECT_EQ(t.sim.clock.nowMs() - start, 3700 + kKeptRowAfterMs);

    // One that clears it all the same took the bet.
    page.setFault(PageFault::None);
    for (const int d : {1, 3, 5}) {
        t.sim.input.moveTo(page.digitPoint(2, d).x, page.digitPoint(2, d).y);
        t.sim.input.leftClick();
    }
    ASSERT_FALSE(RowSelected());
    const EntryEnd again = EnterBet(t.app, u"20240315-0722");
    ASSERT_TRUE(again.bet);
    EXPECT_EQ(again.bet->page, PageSeen::Taken);
}

struct UncheckedCase
{
    const char* name;
    bool references;
    bool screen;
    bool chosen; // the user chose to bet unchecked
};

void PrintTo(const UncheckedCase& c, std::ostream* os)
{
    *os << c.name;
}

class Unchecked : public PageCheck, public ::testing::WithParamInterface<UncheckedCase>
{};

TEST_P(Unchecked, ABetWhoseLookWasNotCheckedIsMarkedUnchecked)
{
    if (!GetParam().references)
        f.pageReferences.reset();
    if (!GetParam().screen)
        t.sim.screen.page = nullptr;
    f.betUnchecked = GetParam().chosen;
    const EntryEnd end = EnterBet(t.app, kIssue);
    ASSERT_EQ(page.bets().size(), 1u);
    ASSERT_TRUE(end.bet);
    EXPECT_EQ(end.bet->page, PageSeen::Unchecked);
    EXPECT_EQ(Mark(), PageMark::Unchecked);
}
INSTANTIATE_TEST_SUITE_P(Cases, Unchecked,
                         ::testing::Values(UncheckedCase{"no_references", false, true, false},
                                           UncheckedCase{"no_capture", true, false, false},
                                           UncheckedCase{"chosen", true, true, true}),
                         [](const auto& c) { return std::string(c.param.name); });

/// The window probe of a desktop on which another window is laid over the page at a moment.
class CoveredFrom final : public platform::WindowProbe
{
public:
    CoveredFrom(platform::sim::SimClock& clock, std::int64_t fromMs) : clock_(clock), fromMs_(fromMs) {}
    bool available() override { return true; }
    std::optional<platform::TopWindow> topWindowAt(int, int) override
    {
        if (clock_.nowMs() >= fromMs_)
            return platform::TopWindow{u"gedit.Gedit", u"notes.txt"};
        return platform::TopWindow{u"chromium.Chromium", u"Betting page"};
    }

private:
    platform::sim::SimClock& clock_;
    std::int64_t fromMs_;
};

TEST_F(PageCheck, AWindowLaidOverThePageMidEntryStopsItAtThatClick)
{
    CoveredFrom probe(t.sim.clock, start + 1650);
    platform::Services os = t.sim.services;
    platform::Services covered{os.clock,       os.loop,       os.http,       os.input,     os.windowing,
                               os.clipboard,   os.shell,      os.keystore,   os.files,     os.dialogs,
                               os.sound,       os.random,     os.instance,   os.trace,     os.stop,
                               probe,          os.state,      os.marker,     os.dataFiles, os.notifier,
                               os.captureKeys, os.pointGuide, os.fileDialog, os.screen};
    window::App app{f, covered, t.deploy};
    ASSERT_TRUE(safety::RecordWindowGuard(app, ParseScreenPoint(f.Tok.text())));
    const EntryEnd end = EnterBet(app, kIssue);
    EXPECT_NE(end.stopReason.find(u"百位 数字3处是“notes.txt”(gedit.Gedit)"), Text::npos)
        << ToUtf8(end.stopReason);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_FALSE(end.bet);
    EXPECT_TRUE(page.selected(2, 1)) << "the first digit went in before the window came";
    EXPECT_TRUE(f.pagePartlyEntered);
}

// In automatic mode a failed look stops the run with its line and the run's end notice.
TEST_F(PageCheck, AutomaticModeStopsWithTheLineAndANotice)
{
    page.setFault(PageFault::Overlay);
    cycle::Cmdzidong_Click(t.app);
    ASSERT_TRUE(f.automaticMode());
    cycle::EnterBetOnce(t.app);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_NE(f.Text2.text().find(u"第1步"), Text::npos);
    ASSERT_FALSE(t.sim.notifier.sent.empty());
    EXPECT_NE(t.sim.notifier.sent.back().body.find(u"第1步"), Text::npos);
}

// A page that takes the bet and with its answer lays a notice ("投注成功") over the rows, or
// pushes its content by a banner: the row does not show unselected where it was calibrated, yet
// nothing says the bet was refused. Whether the page took it cannot be seen: automatic mode stops
// with a line that says so, the user is asked, and their answer is booked and marked in the
// journal, so a restart does not ask again.
class TakenWith : public PageCheck, public ::testing::WithParamInterface<std::pair<PageFault, int>>
{
protected:
    /// Automatic mode's entry for the running issue, the user answering `yes`.
    void EnterAnswering(bool yes)
    {
        t.sim.dialogs.yesNoAnswers.push_back(yes);
        cycle::Cmdzidong_Click(t.app);
        ASSERT_TRUE(f.automaticMode());
        cycle::EnterBetOnce(t.app);
        t.sim.clock.advance(5000);
    }
    std::optional<PageMark> RunningMark()
    {
        const auto lines = safety::ReadJournal(t.app, drawdata::RunningIssueId(t.app));
        if (lines.empty())
            return std::nullopt;
        return safety::PageMarkOf(t.app, f.feedName, lines.back().issue, lines.back().time);
    }
};

TEST_P(TakenWith, ABetThePageTookIsNotMarkedNotTaken)
{
    const auto [fault, amount] = GetParam();
    // The page answers half a second after the bet button, and the fault comes with the answer.
    page.setFault(PageFault::SlowBet, 500);
    page.setFaultAt(start + 3700 + 500, fault, amount);
    EnterAnswering(true);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows[2], (std::vector<int>{1, 3, 5}));
    ASSERT_EQ(t.sim.dialogs.questions.size(), 1u) << "a bet on the page that nobody asked about";
    EXPECT_FALSE(f.automaticMode());
    EXPECT_NE(f.Text2.text().find(kAnswerNotSeenEnd), Text::npos) << ToUtf8(f.Text2.text());
    EXPECT_EQ(RunningMark(), PageMark::Unchecked);
    ASSERT_EQ(f.openSettlements.size(), 1u) << "the user said the page took it, and nothing books it";
    ASSERT_EQ(f.openSettlements[0].bets.size(), 1u);
    EXPECT_EQ(KeepDigits(f.openSettlements[0].bets[0].digits), u"135");
    EXPECT_EQ(f.openSettlements[0].bets[0].page, PageSeen::Unchecked);
}
INSTANTIATE_TEST_SUITE_P(Answer, TakenWith,
                         ::testing::Values(std::pair{PageFault::Overlay, -1}, std::pair{PageFault::Scroll, 3},
                                           std::pair{PageFault::Scroll, 30}),
                         [](const auto& i) {
                             return std::string(i.param.first == PageFault::Overlay ? "notice" : "banner") +
                                    std::to_string(std::max(i.param.second, 0));
                         });

// The user's No books nothing and clicks nothing more into the page; the mark says not taken.
TEST_F(TakenWith, NoToTheQuestionBooksNothing)
{
    page.setFault(PageFault::SlowBet, 500);
    page.setFaultAt(start + 3700 + 500, PageFault::Overlay, -1);
    EnterAnswering(false);
    ASSERT_EQ(t.sim.dialogs.questions.size(), 1u);
    EXPECT_EQ(RunningMark(), PageMark::NotTaken);
    EXPECT_TRUE(f.openSettlements.empty());
    EXPECT_EQ(page.bets().size(), 1u) << "the page's record is the page's, whatever the user says";
}

// A page slower than the old bound of 3 s: the row still shows the bet 3 s after the bet button,
// and the page takes it half a second later. The entry waits for it and hands it over taken.
TEST_F(PageCheck, ABetThePageTakesPastTheBoundIsNotLeftUnbooked)
{
    page.setFault(PageFault::SlowBet, 3000 + 500);
    const EntryEnd end = EnterBet(t.app, kIssue);
    t.sim.clock.advance(5000);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows[2], (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Mark(), PageMark::Taken);
    ASSERT_TRUE(end.bet) << "a bet on the page that nobody books: " << ToUtf8(end.stopReason);
    EXPECT_EQ(end.bet->page, PageSeen::Taken);
}

// A button selected on the page outside the digits the entry looks at goes out with the next bet
// button: a digit of another row, or the row's own "10" button. The page would charge for it
// and the ledger would not, so the entry must not hand over a bet that differs from the page's.
class StraySelection : public PageCheck, public ::testing::WithParamInterface<std::pair<int, int>>
{};

TEST_P(StraySelection, GoesOutWithNoBetTheLedgerBooksOtherwise)
{
    const auto [row, digit] = GetParam();
    const pagecheck::Point p = page.digitPoint(row, digit);
    t.sim.input.moveTo(p.x, p.y);
    t.sim.input.leftClick();
    ASSERT_TRUE(page.selected(row, digit));
    const EntryEnd end = EnterBet(t.app, kIssue);
    t.sim.clock.advance(5000);
    if (!end.bet) {
        EXPECT_TRUE(page.bets().empty());
        return;
    }
    ASSERT_EQ(page.bets().size(), 1u);
    platform::sim::PageBet booked;
    booked.rows[2] = {1, 3, 5};
    EXPECT_EQ(page.bets()[0].rows, booked.rows) << "the page took more numbers than the ledger books";
}
const auto kStrayName = [](const auto& i) {
    return "row" + std::to_string(i.param.first) + "_button" + std::to_string(i.param.second);
};
INSTANTIATE_TEST_SUITE_P(Cases, StraySelection, ::testing::Values(std::pair{1, 7}, std::pair{4, 0}),
                         kStrayName);
// The row's "10" button has no point in the window, so 试点 takes no references of it and no
// look can tell it selected: this case stays open until the calibration has a point for it.
INSTANTIATE_TEST_SUITE_P(DISABLED_Ten, StraySelection, ::testing::Values(std::pair{2, 10}), kStrayName);

// A run that starts checked stays checked: a point box changed by hand after 自动 (here digit 3
// put beside its button) leaves that point without references, and the entry must not go on
// unchecked, without the user's choice, clicking where no button is and handing over a bet the
// page never got.
TEST_F(PageCheck, APointChangedAfterACheckedStartIsNotBetUnchecked)
{
    ASSERT_FALSE(f.betUnchecked);
    pagecheck::Point off = page.digitPoint(0, 3);
    off.y += 18; // between the rows
    f.Tww[3].setText(PointText(off));
    automation::DropStaleReferences(f);
    const EntryEnd end = EnterBet(t.app, kIssue);
    t.sim.clock.advance(5000);
    if (end.bet) {
        ASSERT_EQ(page.bets().size(), 1u);
        EXPECT_EQ(page.bets()[0].rows[2], (std::vector<int>{1, 3, 5}))
            << "the ledger books 1 3 5, the page took another bet; the entry went unchecked: "
            << (end.bet->page == PageSeen::Unchecked);
    } else {
        EXPECT_TRUE(page.bets().empty());
    }
}

// A page that keeps its row after a bet still shows the last bet's digits when the next entry
// begins: they are the program's own bet, not digits someone else left, and automatic mode on
// such a page must bet the next period too instead of stopping at the first look.
TEST_F(PageCheck, APageThatKeepsItsRowTakesTheNextBetToo)
{
    f.pageReferences->kind = pagecheck::PageKind::KeepsRow;
    page.setFault(PageFault::Refuse); // the sim's page keeps the row only when it refuses
    const EntryEnd first = EnterBet(t.app, kIssue);
    ASSERT_TRUE(first.bet);
    ASSERT_EQ(first.bet->page, PageSeen::Sent);
    ASSERT_TRUE(RowSelected());
    t.sim.clock.advance(60'000);
    const EntryEnd next = EnterBet(t.app, u"20240315-0722");
    EXPECT_EQ(next.stopReason.find(kLookBeforeFirstClick), Text::npos) << ToUtf8(next.stopReason);
    EXPECT_TRUE(next.bet) << "a page that keeps its row gets one bet per run";
}

// Automatic mode started checked that meets no references at all (another lottery's, without a
// file, switched to meanwhile) stops with the line that asks for 试点 and enters nothing; the
// manual entry before any 试点 still enters unchecked (Unchecked/no_references).
TEST_F(PageCheck, AutomaticModeStartedCheckedStopsWhenItsReferencesAreGone)
{
    cycle::Cmdzidong_Click(t.app);
    ASSERT_TRUE(f.automaticMode());
    ASSERT_FALSE(f.betUnchecked);
    f.pageReferences.reset();
    cycle::EnterBetOnce(t.app);
    t.sim.clock.advance(5000);
    EXPECT_TRUE(page.bets().empty());
    EXPECT_FALSE(page.selected(2, 1));
    EXPECT_FALSE(f.automaticMode());
    EXPECT_NE(f.Text2.text().find(u"请重新试点"), Text::npos) << ToUtf8(f.Text2.text());
}

} // namespace
} // namespace tessaly::automation
