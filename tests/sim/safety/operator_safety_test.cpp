// Operator safety in automatic mode, against what the page would have received (the recording
// input) and what the state folder holds: the emergency stop, the window guard, one bet per
// issue across a restart, and the dry run.
#include "automation/bet_entry.h"
#include "cycle/operator_safety.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "safety/window_guard.h"
#include "settings/settings_file.h"
#include "sim/cycle/cycle_world.h"
#include "sim/cycle/running_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

using platform::sim::InputEvent;

const platform::TopWindow kPage{u"chromium.Chromium", u"Betting page"};
const platform::TopWindow kEditor{u"gedit.Gedit", u"notes.txt"};

struct Safety : RunningWindow
{
    /// The betting page covers the whole calibrated area.
    void placePage(const platform::TopWindow& window = kPage)
    {
        sim.probe.windows = {{0, 200, 1000, 700, window}};
    }
    /// The automatic run from now until the given second of 12:34 or 12:35.
    void runAutomatic(int minute, int second)
    {
        f.Cmdzidong.click();
        sim.loop.runUntil(w.msAt(12, minute, second));
    }
    bool recordsSay(TextView what) const { return f.Text2.text().find(what) != Text::npos; }
    std::vector<safety::JournalEntry> journal(TextView issue = u"20240315-0755")
    {
        return safety::ReadJournal(w.t.app, issue);
    }
};

// --- The emergency stop ----------------------------------------------------------------------

struct PressDuringEntry : Safety, ::testing::WithParamInterface<int>
{};

// The entry starts at 12:34:35; offsets fall into the first wait, between the digit clicks, in
// the key waits and in the last second before the bet button.
TEST_P(PressDuringEntry, NothingReachesThePageAfterTheHotKeyAndTheRunStops)
{
    placePage();
    const std::int64_t pressMs = w.msAt(12, 34, 35) + GetParam();
    sim.stop.pressAt(pressMs);
    runAutomatic(34, 50);
    for (const InputEvent& e : sim.input.events())
        EXPECT_LT(e.atMs, pressMs) << "an input event " << e.atMs - pressMs << " ms after the press";
    EXPECT_TRUE(w.betClicks().empty());
    EXPECT_FALSE(f.automaticMode());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_TRUE(recordsSay(safety::kStopHotkeyReason));
    EXPECT_TRUE(journal().empty()) << "a stopped entry enters no bet";
}
INSTANTIATE_TEST_SUITE_P(Offsets, PressDuringEntry, ::testing::Values(300, 1700, 2150, 2850, 3900));

TEST_F(Safety, TheHotKeyBetweenEntriesStopsAutomaticModeAsTheStopButtonDoes)
{
    runAutomatic(34, 30);
    f.betPlaced = true;
    sim.stop.press(); // arrives as an event
    sim.loop.runFor(100);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_TRUE(recordsSay(safety::kStopHotkeyReason));
    sim.loop.runUntil(w.msAt(12, 34, 50));
    EXPECT_TRUE(w.betClicks().empty());

    // A press that already stopped a run does not stop the next one.
    placePage();
    runAutomatic(35, 50);
    EXPECT_EQ(w.betClicks().size(), 1u);
}

TEST_F(Safety, APressNotYetHandledWhenTheEntryBeginsStopsItBeforeItsFirstStep)
{
    placePage();
    f.Cmdzidong.click();
    sim.input.clear();
    // Pressed while the thread was busy: the event that would stop the run has not run yet when
    // the trigger's entry begins.
    sim.stop.press();
    cycle::EnterBetOnce(w.t.app);
    EXPECT_TRUE(sim.input.events().empty());
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(recordsSay(safety::kStopHotkeyReason));
}

/// The user's pointer jumps into the corner after the entry's n-th click.
class CornerAfterClicks final : public platform::Input
{
public:
    CornerAfterClicks(platform::Input& inner, int clicks) : inner_(inner), left_(clicks) {}
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void leftClick() override
    {
        inner_.leftClick();
        --left_;
    }
    void keyDown(int key) override { inner_.keyDown(key); }
    void keyUp(int key) override { inner_.keyUp(key); }
    platform::PointerPosition pointer() override
    {
        return left_ <= 0 ? platform::PointerPosition{1, 2} : inner_.pointer();
    }

private:
    platform::Input& inner_;
    int left_;
};

TEST_F(Safety, ThePointerInTheCornerStopsTheEntryBeforeItsNextStep)
{
    placePage();
    CornerAfterClicks input(sim.input, 2);
    platform::Services os = sim.services;
    platform::Services services{os.clock,    os.loop,     os.http,  input,      os.windowing, os.clipboard,
                                os.shell,    os.keystore, os.files, os.dialogs, os.sound,     os.random,
                                os.instance, os.trace,    os.stop,  os.probe,   os.state,     os.marker};
    window::App app{f, services, w.t.deploy};
    const automation::EntryEnd end = automation::EnterBet(app, u"20240315-0755");
    // Two digits reached the page: the reason says that the page may still hold them.
    EXPECT_EQ(end.stopReason, Text(safety::kStopCornerReason) + Text(automation::kPartlyEnteredNote));
    EXPECT_TRUE(f.pagePartlyEntered);
    EXPECT_FALSE(end.betEntered);
    EXPECT_THAT(sim.input.script(),
                ::testing::ElementsAre("move 140,300", "click 140,300", "move 220,300", "click 220,300"));
}

TEST(StopCorner, IsTheTopLeftFourByFourPixels)
{
    for (auto [x, y, in] : {std::tuple{0, 0, true},
                            {3, 3, true},
                            {4, 0, false},
                            {0, 4, false},
                            {-1, 0, false},
                            {960, 540, false}})
        EXPECT_EQ(safety::InStopCorner({x, y}), in) << x << "," << y;
}

// --- The window guard ------------------------------------------------------------------------

TEST_F(Safety, ASaveRecordsTheWindowBesideTheNineteenLineFile)
{
    placePage();
    f.CmdSave.click();
    const Text dir = settings::SettingsDir(w.t.app);
    const std::string settingsFile = sim.files.contents.at(sim.files.join(dir, u"shezhi.ini"));
    EXPECT_EQ(std::count(settingsFile.begin(), settingsFile.end(), '\n'), 19);
    EXPECT_EQ(settingsFile.find("chromium"), std::string::npos);
    const std::string guard = sim.files.contents.at(sim.files.join(dir, u"shezhi.window"));
    EXPECT_EQ(safety::ParseWindowGuard(FromUtf8(guard)), kPage);
}

struct GuardCase
{
    const char* name;
    std::vector<platform::sim::SimWindowProbe::Placed> atEntry;
    bool enters;
};

struct WindowGuard : Safety, ::testing::WithParamInterface<GuardCase>
{};

TEST_P(WindowGuard, TheEntryClicksOnlyIntoTheRecordedWindow)
{
    placePage();
    f.CmdSave.click();
    sim.probe.windows = GetParam().atEntry;
    runAutomatic(34, 50);
    if (GetParam().enters) {
        EXPECT_EQ(w.betClicks().size(), 1u);
        EXPECT_TRUE(f.automaticMode());
        return;
    }
    for (const InputEvent& e : sim.input.events())
        EXPECT_LT(e.atMs, w.msAt(12, 34, 35)) << "nothing at all is entered";
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(recordsSay(u"未投注,已停止自动投注"));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGuard,
    ::testing::Values(GuardCase{"same", {{0, 200, 1000, 700, kPage}}, true},
                      // The page moved: another window lies under the bet button (800,600).
                      GuardCase{"other", {{750, 550, 900, 700, kEditor}, {0, 200, 1000, 700, kPage}}, false},
                      GuardCase{"retitled", {{0, 200, 1000, 700, {kPage.windowClass, u"Login"}}}, false},
                      GuardCase{"none", {{0, 200, 700, 700, kPage}}, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Safety, WithoutARecordNothingIsCheckedAndTheWindowSaysSoOnce)
{
    sim.probe.windows = {{0, 200, 1000, 700, kEditor}}; // would fail any check
    runAutomatic(35, 50);
    EXPECT_EQ(w.betClicks().size(), 2u);
    const Text& records = f.Text2.text();
    const auto first = records.find(safety::kGuardUnsetNote);
    ASSERT_NE(first, Text::npos);
    EXPECT_EQ(records.find(safety::kGuardUnsetNote, first + 1), Text::npos);
}

// --- One bet per issue -----------------------------------------------------------------------

TEST_F(Safety, TheJournalLineIsOnTheDiskBeforeTheBetButton)
{
    placePage();
    runAutomatic(34, 50);
    ASSERT_EQ(w.betClicks().size(), 1u);
    const auto lines = journal();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].issue, u"20240315-0755");
    EXPECT_EQ(lines[0].lottery, f.feedName);
    EXPECT_EQ(lines[0].digits, u"1 3 5");
    EXPECT_EQ(lines[0].multiplier, u"1");
    EXPECT_FALSE(lines[0].dry);
}

TEST_F(Safety, AJournalThatCannotBeWrittenEntersNoBetAndTellsTheUser)
{
    placePage();
    sim.state.failWrites = true;
    runAutomatic(34, 50);
    EXPECT_TRUE(w.betClicks().empty());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(recordsSay(u"投注日志无法写入"));
}

TEST_F(Safety, ARestartInsideThePeriodEntersNoSecondBetAndSettlesTheFirst)
{
    placePage();
    f.CmdSave.click();
    runAutomatic(34, 45);
    ASSERT_EQ(w.betClicks().size(), 1u);
    const std::string journalBytes = sim.state.files.at(u"bets-20240315.txt");

    // The program is killed; a new one starts at 12:34:50 with the same disk.
    CycleWorld again{LocalDateTime{Date{2024, 3, 15}, 12, 34, 50, 0}};
    again.t.sim.files.contents = sim.files.contents;
    again.t.sim.state.files = sim.state.files;
    again.t.sim.probe.windows = sim.probe.windows;
    ASSERT_TRUE(again.start());
    again.calibrate();
    EXPECT_TRUE(again.t.form.betPlaced) << "the bet still to be settled is back";
    EXPECT_EQ(again.t.form.betIssue, u"20240315-0755");
    EXPECT_EQ(again.t.form.Text1.text(), u"1 3 5");

    again.t.form.Cmdzidong.click();
    again.t.sim.loop.runUntil(again.msAt(12, 35, 30));
    EXPECT_TRUE(again.betClicks().empty());
    // The settlement of 12:35:11 booked the restored bet: hit or miss by the published digits.
    const std::string drawn = ScriptedDrawService::DefaultDigits(again.t.form.feedName, u"20240315-0755");
    EXPECT_EQ(again.t.form.hitTotal + again.t.form.missTotal, 1);
    const bool hit = drawn[static_cast<std::size_t>(again.t.form.Combo1.listIndex())] == '1' ||
                     drawn[static_cast<std::size_t>(again.t.form.Combo1.listIndex())] == '3' ||
                     drawn[static_cast<std::size_t>(again.t.form.Combo1.listIndex())] == '5';
    EXPECT_EQ(again.t.form.hitTotal, hit ? 1 : 0);

    // The next issue is bet as usual.
    again.t.sim.loop.runUntil(again.msAt(12, 35, 50));
    EXPECT_EQ(again.betClicks().size(), 1u);
    EXPECT_EQ(again.t.sim.state.files.at(u"bets-20240315.txt").substr(0, journalBytes.size()), journalBytes);
}

TEST(JournalLines, ReadBackAndTornLinesAreLeftOut)
{
    const safety::JournalEntry e{u"2024/3/15 12:34:39",
                                 u"/hn60",
                                 u"20240315-0755",
                                 2,
                                 u"1 3 5",
                                 u"6",
                                 true,
                                 {},
                                 u"1",
                                 1000,
                                 u"百",
                                 true};
    EXPECT_EQ(safety::ParseJournalLine(
                  safety::FormatJournalLine(e).substr(0, safety::FormatJournalLine(e).size() - 2)),
              e);
    for (TextView bad : {u"", u"2024/3/15\t/hn60\t20240315-0755\t2\t1 3", u"t\tl\t\t2\td\t1\tbet",
                         u"t\tl\t20240315-0755\t7\td\t1\tbet", u"t\tl\t20240315-0755\t2\td\t1\tmaybe"})
        EXPECT_FALSE(safety::ParseJournalLine(bad)) << ToUtf8(bad);
    // A line written before the stake was kept reads with an empty stake; the stake round-trips.
    const auto old = safety::ParseJournalLine(u"t\tl\t20240315-0755\t2\td\t1\tbet");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->stake.empty());
    // A line of eight fields (before the bet's further terms were kept) reads without them.
    const auto eight = safety::ParseJournalLine(u"t\tl\t20240315-0755\t2\td\t1\tbet\t4");
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->stake, u"4");
    EXPECT_FALSE(eight->withTerms);
    safety::JournalEntry staked = e;
    staked.stake = u"4";
    const Text line = safety::FormatJournalLine(staked);
    EXPECT_EQ(safety::ParseJournalLine(TextView(line).substr(0, line.size() - 2)), staked);
    EXPECT_EQ(safety::JournalFileName(u"20240315-0755"), u"bets-20240315.txt");
}

TEST_F(Safety, ALineTornByACrashHoldsNoIssueAndTheNextLineStartsFresh)
{
    placePage();
    sim.state.files[u"bets-20240315.txt"] = "2024/3/15 12:34:39\t" + ToUtf8(f.feedName) + "\t20240315-07";
    runAutomatic(34, 50);
    EXPECT_EQ(w.betClicks().size(), 1u);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].issue, u"20240315-0755");
}

// --- The dry run -----------------------------------------------------------------------------

TEST_F(Safety, ADryRunTouchesNothingShowsEveryPointAndBooksAMarkedLine)
{
    placePage();
    f.Check5.setValue(1);
    runAutomatic(35, 20);
    EXPECT_TRUE(sim.input.events().empty()) << "no move, no click, no key, not even on the free point";
    // Codes 1, 3, 5 in row 百位 (Texcha 40 below the first row), the field, the bet button.
    std::vector<std::pair<int, int>> points;
    for (const auto& m : sim.marker.marks) {
        points.emplace_back(m.x, m.y);
        EXPECT_EQ(m.step, static_cast<int>(points.size()));
    }
    const int row = 300 + 40 * f.Combo1.listIndex();
    EXPECT_THAT(points, ::testing::ElementsAre(std::pair{140, row}, std::pair{220, row}, std::pair{300, row},
                                               std::pair{700, 500}, std::pair{800, 600}));
    EXPECT_FALSE(sim.marker.visible) << "the marks are gone once the entry ends";
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_TRUE(journal()[0].dry);
    // The settlement of 12:35:11 books the dry bet, marked.
    EXPECT_EQ(f.hitTotal + f.missTotal, 1);
    EXPECT_TRUE(f.Text2.text().starts_with(u"[演练]")) << ToUtf8(f.Text2.text());
}

TEST(DryRunDefault, DryRunInTheDeploymentTicksTheBoxAtStart)
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    w.t.deploy.dryRun = true;
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.t.form.Check5.ticked());
    EXPECT_EQ(w.t.form.Check5.caption(), u"演练");
}

} // namespace
} // namespace tessaly::testing
