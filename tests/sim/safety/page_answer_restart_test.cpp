// A restart books a bet only as the page answered it. A bet the page did not take (marked so) is
// booked nowhere; one cut off between its journal line and the page's answer is resolved before
// anything of it is put back: the page still showing its digits selected did not take it, and
// otherwise the user is asked, and only a Yes books it (unchecked). The truth is the outside
// world's: the bet the sim input clicked, the digits the service published, the rows on disk.
#include "automation/page_references.h"
#include "cycle/operator_safety.h"
#include "platform/sim/sim_betting_page.h"
#include "safety/bet_journal.h"
#include "sim/cycle/cycle_world.h"

#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

constexpr TextView kIssue = u"20240315-0755";

/// Betting "9" on 万位 in automatic mode from 12:34:20: the bet on 0755 (drawn 90906, a hit)
/// goes in at 12:34:35. The disk is taken at 12:34:50, before 0755's settlement.
struct Killed
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    Killed()
    {
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
        EXPECT_TRUE(w.start());
        w.betNineOnWan();
        f.Cmdzidong.click();
        w.t.sim.loop.runUntil(w.msAt(12, 34, 50));
        EXPECT_EQ(w.betClicks().size(), 1u);
    }
    /// The page's answer as the state folder holds it: `mark` in place of the entry's, or none.
    void answerIs(std::optional<safety::PageMark> mark)
    {
        const Text file = safety::PageMarkFileName(kIssue);
        const auto entries = safety::ReadJournal(w.t.app, kIssue);
        ASSERT_EQ(entries.size(), 1u);
        w.t.sim.state.files.erase(file);
        if (mark) {
            ASSERT_TRUE(safety::AppendPageMark(w.t.app, f.feedName, kIssue, entries[0].time, *mark));
        }
    }
};

/// Restarted at 12:35:30 from the disk `killed` left, with `answers` for the boxes it asks;
/// run to 12:36:30, past the settlement of 0755 and of 0756.
struct Restarted
{
    explicit Restarted(const CycleWorld& killed, std::deque<bool> answers = {})
    {
        w.takeDiskOf(killed);
        w.service.digitsOf = [](const Text&, const Text& issue) {
            return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
        };
        w.t.sim.dialogs.yesNoAnswers = std::move(answers);
        records = std::make_unique<RecordWatcher>(w.t.form.Text2, w.t.sim.clock);
        EXPECT_TRUE(w.start());
        w.t.sim.loop.runUntil(w.msAt(12, 36, 30));
    }
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 35, 30, 0}};
    std::unique_ptr<RecordWatcher> records;
    int rows() const { return LedgerRowsOf(w.t.sim, "20240315-0755"); }
    /// The record line that booked 0755, or empty.
    Text lineOf0755() const
    {
        for (const auto& line : records->lines) {
            if (line.text.starts_with(u"0755 "))
                return line.text;
        }
        return {};
    }
    int questions() const { return static_cast<int>(w.t.sim.dialogs.questions.size()); }
};

// The page's answer decides the booking after a restart, whatever the journal holds: taken and
// unchecked book the bet once (and the line says which), not taken books nothing and asks
// nothing, and no answer at all asks the user, whose Yes books it unchecked and whose No books
// nothing and is kept, so the next start asks no more.
TEST(PageAnswerAtRestart, TheBetIsBookedAsThePageAnsweredIt)
{
    struct Case
    {
        const char* name;
        std::optional<safety::PageMark> mark;
        std::deque<bool> answers;
        bool booked;
        const char16_t* word;
        int questions;
    };
    const Case cases[] = {
        {"taken", safety::PageMark::Taken, {}, true, u" checked", 0},
        {"sent", safety::PageMark::Sent, {}, true, u" checked", 0},
        {"unchecked", safety::PageMark::Unchecked, {}, true, u" unchecked", 0},
        {"not taken", safety::PageMark::NotTaken, {}, false, u"", 0},
        {"no answer, the user says yes", std::nullopt, {true}, true, u" unchecked", 1},
        {"no answer, the user says no", std::nullopt, {false}, false, u"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Killed killed;
        killed.answerIs(c.mark);
        const PageBet bet = PageBets(killed.w.t.sim.input.events()).at(0);
        ASSERT_EQ(bet.digits, u"9");

        Restarted again(killed.w, c.answers);
        EXPECT_EQ(again.questions(), c.questions) << again.records->timed();
        if (c.questions > 0 && again.questions() > 0) {
            EXPECT_TRUE(Contains(again.w.t.sim.dialogs.questions[0].prompt, u"0755")) << "it names the issue";
        }
        const Decimal profit =
            c.booked ? PageProfit(killed.w, killed.f, killed.w.msAt(12, 35, 0)) : Decimal();
        EXPECT_EQ(again.w.t.form.profit, profit) << again.records->timed();
        EXPECT_EQ(again.rows(), c.booked ? 1 : 0) << again.records->timed();
        const Text line = again.lineOf0755();
        if (c.booked)
            EXPECT_TRUE(line.ends_with(c.word)) << ToUtf8(line);
        else
            EXPECT_TRUE(line.empty() || RecordLineFields(line)[6] == u"0")
                << "a bet booked: " << ToUtf8(line);

        // Restarted once more: answered, nothing is asked again nor booked twice.
        Restarted third(again.w);
        EXPECT_EQ(third.questions(), 0) << third.records->timed();
        EXPECT_EQ(third.rows(), c.booked ? 1 : 0) << third.records->timed();
    }
}

/// The page on the sim's screen, its row 0 calibrated: the references of each digit taken where
/// the page shows it, unselected and selected (the page toggles a digit at each click).
struct LookWorld
{
    LookWorld()
    {
        t.selectLottery(0);
        std::optional<pagecheck::PageReferences> refs{std::in_place};
        for (int d = 0; d < 10; ++d) {
            const pagecheck::Point at = page.digitPoint(0, d);
            const pagecheck::Rect rect = pagecheck::ReferenceRect(at);
            pagecheck::DigitReference& digit = refs->digits[0][static_cast<std::size_t>(d)];
            digit.at = at;
            digit.looks.unselected = page.capture(rect).value();
            click(at);
            digit.looks.selected = page.capture(rect).value();
            click(at);
        }
        t.form.pageReferences = std::move(refs);
    }
    void click(pagecheck::Point at)
    {
        t.sim.input.moveTo(at.x, at.y);
        t.sim.input.leftClick();
        t.sim.clock.advance(10);
    }
    /// The journal's bet on 0755, entered at 12:34:35, without the page's answer.
    safety::JournalEntry journalBet(TextView digits)
    {
        safety::JournalEntry e;
        e.time = u"2024/3/15 12:34:35";
        e.lottery = t.form.feedName;
        e.issue = Text(kIssue);
        e.position = 0;
        e.digits = Text(digits);
        e.multiplier = u"1";
        e.stake = u"1";
        e.unit = u"1";
        e.unitDivisor = 1000;
        e.row = u"万";
        e.withTerms = true;
        EXPECT_TRUE(safety::AppendJournal(t.app, e));
        return e;
    }

    SimApp t{LocalDateTime{Date{2024, 3, 15}, 12, 35, 30, 0}};
    platform::sim::SimBettingPage page{t.sim.clock, t.sim.input};
    platform::Services services{t.sim.clock,       t.sim.loop,       t.sim.http,       t.sim.input,
                                t.sim.windowing,   t.sim.clipboard,  t.sim.shell,      t.sim.keystore,
                                t.sim.files,       t.sim.dialogs,    t.sim.sound,      t.sim.random,
                                t.sim.instance,    t.sim.trace,      t.sim.stop,       t.sim.probe,
                                t.sim.state,       t.sim.marker,     t.sim.dataFiles,  t.sim.notifier,
                                t.sim.captureKeys, t.sim.pointGuide, t.sim.fileDialog, page};
    window::App app{t.form, services, t.deploy};
};

// The look at the page: the bet's digits still selected on its row tell that the page kept
// them, so it did not take the bet: no question, the mark NotTaken, the user told to clear the
// page (and asked to confirm it before the next entry). A clean row, or another selection,
// cannot tell, and the user is asked; so is a page without references.
TEST(PageAnswerAtRestart, ThePageStillShowingTheBetDidNotTakeIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        bool withReferences;
        bool notTakenBySight;
    };
    const Case cases[] = {
        {"the bet's digits selected", {1, 9}, true, true},
        {"a clean row", {}, true, false},
        {"one digit more selected", {1, 5, 9}, true, false},
        {"no references", {1, 9}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookWorld l;
        if (!c.withReferences)
            l.t.form.pageReferences.reset();
        const safety::JournalEntry bet = l.journalBet(u"1 9 ");
        for (const int d : c.selected)
            l.click(l.page.digitPoint(0, d));
        l.t.sim.dialogs.yesNoAnswers = {false};

        const std::vector<safety::JournalEntry> notTaken = cycle::ResolveUnansweredBets(l.app, {bet});
        EXPECT_EQ(notTaken, std::vector<safety::JournalEntry>{bet}) << "the user said no, or the page told";
        EXPECT_EQ(l.t.sim.dialogs.questions.size(), c.notTakenBySight ? 0u : 1u);
        EXPECT_EQ(l.t.form.pagePartlyEntered, c.notTakenBySight);
        EXPECT_EQ(Contains(l.t.form.Text2.text(), cycle::kRestoredBetNotTaken), c.notTakenBySight);
        EXPECT_EQ(safety::PageMarkOf(l.app, bet.lottery, bet.issue, bet.time), safety::PageMark::NotTaken);
        EXPECT_TRUE(l.page.bets().empty());
    }
}

// The whole start-up after a kill between the journal line and the bet button: the page's
// references come from the state folder with the lottery, and the page still shows the bet's
// digits on its row. Nothing is asked, 0755 books no money, the page is to be cleared first.
TEST(PageAnswerAtRestart, AKillBeforeTheBetButtonBooksNothingOfTheBetThePageKept)
{
    LookWorld l;
    window::Form1& f = l.t.form;
    // The points of the page, as the settings file keeps them, and its references beside them.
    const auto text = [](pagecheck::Point p) { return FormatInt(p.x) + u"," + FormatInt(p.y); };
    for (int d = 0; d <= 9; ++d)
        f.Tww[static_cast<std::size_t>(d)].setText(text(l.page.digitPoint(0, d)));
    f.Tww[10].setText(u"1000,100");
    f.Tww[11].setText(text(l.page.digitPoint(0, 10)));
    f.Texcha.setText(FormatInt(platform::sim::SimBettingPage::kRowPitch));
    f.Tbt.setText(text(l.page.multiplierPoint()));
    f.Tok.setText(text(l.page.betPoint()));
    f.Tbts.setText(u"1,2,4,8,16");
    f.Text6.setText(u"1");
    pagecheck::PageReferences refs = *f.pageReferences;
    refs.multiplier = {l.page.multiplierPoint(),
                       l.page.capture(pagecheck::ReferenceRect(l.page.multiplierPoint())).value()};
    refs.betButton = {l.page.betPoint(), l.page.capture(pagecheck::ReferenceRect(l.page.betPoint())).value()};
    ASSERT_TRUE(automation::StorePageReferences(l.app, refs));
    Text settings;
    for (const window::TextBox* box :
         {&f.Tww[0], &f.Tww[1], &f.Tww[2], &f.Tww[3], &f.Tww[4], &f.Tww[5], &f.Tww[6], &f.Tww[7], &f.Tww[8],
          &f.Tww[9], &f.Tbt, &f.Tok, &f.Twj, &f.Tbts, &f.Text6, &f.Tww[10], &f.Tww[11], &f.Texcha, &f.Twj1})
        settings += box->text() + u"\r\n";
    const safety::JournalEntry bet = l.journalBet(u"9 ");
    l.click(l.page.digitPoint(0, 9)); // clicked, and the kill came before the bet button

    // A new process on that disk and that screen.
    SimApp t{LocalDateTime{Date{2024, 3, 15}, 12, 35, 30, 0}};
    ScriptedDrawService service{t};
    service.digitsOf = [](const Text&, const Text& issue) {
        return std::string(Right(issue, 4) == u"0755" ? "90906" : "11111");
    };
    t.sim.files.contents[u"/sim/program/shezhi.ini"] = ToUtf8(settings);
    t.sim.state.files = l.t.sim.state.files;
    platform::Services os{t.sim.clock,       t.sim.loop,       t.sim.http,       t.sim.input,
                          t.sim.windowing,   t.sim.clipboard,  t.sim.shell,      t.sim.keystore,
                          t.sim.files,       t.sim.dialogs,    t.sim.sound,      t.sim.random,
                          t.sim.instance,    t.sim.trace,      t.sim.stop,       t.sim.probe,
                          t.sim.state,       t.sim.marker,     t.sim.dataFiles,  t.sim.notifier,
                          t.sim.captureKeys, t.sim.pointGuide, t.sim.fileDialog, l.page};
    window::App app{t.form, os, t.deploy};
    program::WireForm(app);
    ASSERT_TRUE(program::Form_Load(app));
    program::StartTimers(app);
    ASSERT_TRUE(t.form.pageReferences) << "the lottery's references load with it";
    t.sim.loop.runUntil(ToEpochMs(LocalDateTime{Date{2024, 3, 15}, 12, 36, 30, 0}));

    EXPECT_TRUE(t.sim.dialogs.questions.empty());
    EXPECT_TRUE(Contains(t.form.Text2.text(), cycle::kRestoredBetNotTaken)) << ToUtf8(t.form.Text2.text());
    EXPECT_TRUE(t.form.pagePartlyEntered);
    EXPECT_TRUE(t.form.profit.isZero()) << ToUtf8(t.form.Text2.text());
    EXPECT_TRUE(l.page.bets().empty());
    EXPECT_EQ(safety::PageMarkOf(app, bet.lottery, bet.issue, bet.time), safety::PageMark::NotTaken);
}

} // namespace
} // namespace tessaly::testing
