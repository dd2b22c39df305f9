// The bet journal against the page: a line is written only for a bet the page gets, under the
// issue the page books it on, and a dry line never holds back a real bet.
#include "automation/bet_entry.h"
#include "safety/bet_journal.h"
#include "sim/cycle/cycle_world.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

/// A state folder on a slow disk: the user presses the hot key while the line is synced.
class PressDuringSync final : public platform::StateStore
{
public:
    PressDuringSync(platform::sim::MemoryStateStore& inner, platform::sim::SimStopSignal& stop)
        : inner_(inner), stop_(stop)
    {}
    Text location() override { return inner_.location(); }
    bool exists(const Text& n) override { return inner_.exists(n); }
    std::optional<std::string> read(const Text& n, std::size_t max) override { return inner_.read(n, max); }
    bool appendDurably(const Text& n, const std::string& b) override
    {
        const bool ok = inner_.appendDurably(n, b);
        stop_.press();
        return ok;
    }
    bool replaceDurably(const Text& n, const std::string& b) override { return inner_.replaceDurably(n, b); }

private:
    platform::sim::MemoryStateStore& inner_;
    platform::sim::SimStopSignal& stop_;
};

TEST(JournalAndPage, AStopDuringTheSyncStillClicksTheBetTheJournalHolds)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    w.calibrate();
    w.t.form.Text1.setText(u"1 3 5");
    PressDuringSync state(w.t.sim.state, w.t.sim.stop);
    platform::Services s = w.t.sim.services;
    platform::Services os{s.clock,     s.loop,     s.http,        s.input,      s.windowing, s.clipboard,
                          s.shell,     s.keystore, s.files,       s.dialogs,    s.sound,     s.random,
                          s.instance,  s.trace,    s.stop,        s.probe,      state,       s.marker,
                          s.dataFiles, s.notifier, s.captureKeys, s.pointGuide, s.fileDialog};
    window::App app{w.t.form, os, w.t.deploy};
    const automation::EntryEnd end = automation::EnterBet(app, u"20240315-0755");
    const auto lines = safety::ReadJournal(w.t.app, u"20240315-0755");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(end.betEntered);
    EXPECT_EQ(w.betClicks().size(), 1u)
        << "the journal holds a bet the page never got; a restart would book it";
}

// A manual entry begun 1.5 s before the draw clicks the bet button in the next period: the page
// books that bet on the next issue, so that is the issue the journal holds.
TEST(JournalAndPage, AManualBetIsFiledUnderTheIssueRunningAtTheBetButton)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    w.calibrate();
    w.t.sim.loop.runUntil(w.msAt(12, 34, 58, 500));
    w.t.form.Text1.setText(u"1 3 5");
    w.t.form.cmdtest.click();
    ASSERT_EQ(w.betClicks().size(), 1u);
    ASSERT_GE(w.betClicks()[0], w.msAt(12, 35, 0));
    EXPECT_TRUE(safety::JournalHolds(w.t.app, w.t.form.feedName, u"20240315-0756"));
    EXPECT_FALSE(safety::JournalHolds(w.t.app, w.t.form.feedName, u"20240315-0755"));
}

// A dry run of 0755, then a restart with 演练 off inside the same period: the page got no bet,
// so the real bet goes in.
TEST(JournalAndPage, ADryLineDoesNotHoldBackARealBetAfterARestart)
{
    const platform::TopWindow page{u"chromium.Chromium", u"Betting page"};
    CycleWorld first{LocalDateTime{Date{2024, 3, 15}, 12, 34, 10, 0}};
    ASSERT_TRUE(first.start());
    first.calibrate();
    first.t.form.Text1.setText(u"1 3 5");
    first.t.form.Tbts.setText(u"1,2,4,8,16");
    first.t.sim.probe.windows = {{0, 200, 1000, 700, page}};
    first.t.form.CmdSave.click();
    first.t.form.Check5.setValue(1);
    first.t.form.Cmdzidong.click();
    first.t.sim.loop.runUntil(first.msAt(12, 34, 45));
    ASSERT_TRUE(first.betClicks().empty());
    ASSERT_EQ(safety::ReadJournal(first.t.app, u"20240315-0755").size(), 1u);

    CycleWorld again{LocalDateTime{Date{2024, 3, 15}, 12, 34, 30, 0}};
    again.t.sim.files.contents = first.t.sim.files.contents;
    again.t.sim.state.files = first.t.sim.state.files;
    again.t.sim.probe.windows = first.t.sim.probe.windows;
    ASSERT_TRUE(again.start());
    again.calibrate();
    again.t.form.Text1.setText(u"1 3 5");
    again.t.form.Tbts.setText(u"1,2,4,8,16");
    again.t.form.Check5.setValue(0);
    again.t.form.Cmdzidong.click();
    again.t.sim.loop.runUntil(again.msAt(12, 34, 50));
    EXPECT_EQ(again.betClicks().size(), 1u) << ToUtf8(again.t.form.Text2.text());
}

// The page toggles a digit at each click: an entry stopped after its first digit leaves it on.
// The stop line says so, and the next start asks the user to clear the page before any click.
TEST(JournalAndPage, AnEntryStoppedPartWayIsToldAndTheNextStartWaitsForTheClearedPage)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    w.calibrate();
    w.t.form.Text1.setText(u"1 3 5");
    w.t.form.Tbts.setText(u"1,2,4,8,16");
    w.t.sim.stop.pressAt(w.msAt(12, 34, 35) + 2150); // after the click on 1, before the one on 3
    w.t.form.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 34, 50));
    ASSERT_FALSE(w.t.form.automaticMode());
    EXPECT_TRUE(w.betClicks().empty());
    EXPECT_NE(w.t.form.Text2.text().find(automation::kPartlyEnteredNote), Text::npos)
        << ToUtf8(w.t.form.Text2.text());

    const std::size_t eventsAtStop = w.t.sim.input.events().size();
    std::size_t eventsAtBox = 0;
    w.t.sim.dialogs.onMessage = [&](const auto&) { eventsAtBox = w.t.sim.input.events().size(); };
    const std::size_t boxes = w.t.sim.dialogs.messages.size();
    w.t.form.Cmdzidong.click();
    ASSERT_EQ(w.t.sim.dialogs.messages.size(), boxes + 1);
    EXPECT_EQ(w.t.sim.dialogs.messages.back().prompt, Text(automation::kPageClearedPrompt));
    EXPECT_EQ(eventsAtBox, eventsAtStop) << "the page got clicks before the user cleared it";
    w.t.sim.loop.runUntil(w.msAt(12, 35, 50));
    EXPECT_EQ(w.betClicks().size(), 1u) << ToUtf8(w.t.form.Text2.text());
    // Confirmed once: the next start asks nothing.
    w.t.form.Cmdstop.click();
    w.t.form.Cmdzidong.click();
    EXPECT_EQ(w.t.sim.dialogs.messages.size(), boxes + 1) << ToUtf8(w.t.sim.dialogs.messages.back().prompt);
}

// The state folder refuses writes from 12:34:30, so the journal line fails after the digit was
// clicked and the multiplier typed: no bet, and the page holds part of one, which the stop says
// and the next start asks the user to clear.
TEST(JournalAndPage, AJournalWriteFailingAfterTheDigitClicksAsksForTheClearedPage)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    w.calibrate();
    w.t.form.Text1.setText(u"9 ");
    w.t.form.Tbts.setText(u"1,2,4,8,16");
    w.t.form.Cmdzidong.click();
    w.t.sim.loop.at(w.msAt(12, 34, 30), [&w] { w.t.sim.state.failWrites = true; });
    w.t.sim.loop.runUntil(w.msAt(12, 34, 50));
    ASSERT_FALSE(w.t.form.automaticMode());
    ASSERT_TRUE(w.betClicks().empty());
    ASSERT_GT(w.t.sim.input.events().size(), 0u) << "the entry clicked into the page";
    EXPECT_TRUE(w.t.form.pagePartlyEntered);
    EXPECT_NE(w.t.form.Text2.text().find(automation::kPartlyEnteredNote), Text::npos)
        << ToUtf8(w.t.form.Text2.text());
    const std::size_t boxes = w.t.sim.dialogs.messages.size();
    w.t.sim.state.failWrites = false;
    w.t.form.Cmdzidong.click();
    ASSERT_EQ(w.t.sim.dialogs.messages.size(), boxes + 1);
    EXPECT_EQ(w.t.sim.dialogs.messages.back().prompt, Text(automation::kPageClearedPrompt));
}

// A journal file that cannot be read (here: past its cap) may hold the issue already: the bet
// trigger enters nothing and stops with a reason the user sees.
TEST(JournalAndPage, AJournalThatCannotBeReadLetsNoBetThrough)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    w.calibrate();
    w.t.form.Text1.setText(u"1 3 5");
    w.t.sim.state.files[safety::JournalFileName(u"20240315-0755")] = std::string(5 * 1024 * 1024, 'x');
    w.t.form.Cmdzidong.click();
    w.t.sim.loop.runUntil(w.msAt(12, 34, 50));
    EXPECT_TRUE(w.betClicks().empty());
    EXPECT_FALSE(w.t.form.automaticMode());
    EXPECT_NE(w.t.form.Text2.text().find(u"投注日志无法读取"), Text::npos) << ToUtf8(w.t.form.Text2.text());
    // The manual entry is refused as well, before its first click.
    const std::size_t events = w.t.sim.input.events().size();
    w.t.form.cmdtest.click();
    EXPECT_EQ(w.t.sim.input.events().size(), events);
}

// A page mark names one bet by its journal time: another bet of the issue, another lottery's, or
// a torn last line after a crash is none of it; a later mark of the same bet wins.
TEST(JournalAndPage, APageMarkIsReadBackForItsOwnBetOnly)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    ASSERT_TRUE(w.start());
    const Text issue = u"20240315-0755";
    window::App& app = w.t.app;
    EXPECT_FALSE(safety::PageMarkOf(app, u"cqssc", issue, u"2024-03-15 12:34:30").has_value());
    ASSERT_TRUE(
        safety::AppendPageMark(app, u"cqssc", issue, u"2024-03-15 12:34:30", safety::PageMark::NotTaken));
    ASSERT_TRUE(
        safety::AppendPageMark(app, u"tjssc", issue, u"2024-03-15 12:34:31", safety::PageMark::Taken));
    ASSERT_TRUE(
        safety::AppendPageMark(app, u"cqssc", issue, u"2024-03-15 12:34:30", safety::PageMark::Taken));
    ASSERT_TRUE(w.t.sim.state.appendDurably(safety::PageMarkFileName(issue),
                                            "\r\n2024-03-15 12:34:40\tcqssc\t" + ToUtf8(issue) + "\tse"));
    EXPECT_EQ(safety::PageMarkOf(app, u"cqssc", issue, u"2024-03-15 12:34:30"), safety::PageMark::Taken);
    EXPECT_EQ(safety::PageMarkOf(app, u"tjssc", issue, u"2024-03-15 12:34:31"), safety::PageMark::Taken);
    EXPECT_FALSE(safety::PageMarkOf(app, u"cqssc", issue, u"2024-03-15 12:34:31").has_value());
    EXPECT_FALSE(safety::PageMarkOf(app, u"cqssc", u"20240315-0756", u"2024-03-15 12:34:30").has_value());
}

} // namespace
} // namespace tessaly::testing
