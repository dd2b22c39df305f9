// The page references against the sim's betting page: 试点 takes each point's looks from the
// page itself (clicking each digit twice, betting nothing, leaving the page as it found it),
// keeps them per lottery in the state folder, drops those of a point that moved, and 自动 without
// usable references asks whether to recalibrate or to bet unchecked.
#include "automation/click_map.h"
#include "automation/page_references.h"
#include "automation/point_capture.h"
#include "base/convert.h"
#include "platform/sim/sim_betting_page.h"
#include "program/startup.h"
#include "sim/cycle/cycle_world.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

using pagecheck::PageKind;
using platform::sim::PageFault;
using platform::sim::SimBettingPage;

platform::Services WithScreen(platform::Services& s, platform::ScreenCapture& screen)
{
    return {s.clock,     s.loop,     s.http,        s.input,      s.windowing,  s.clipboard,
            s.shell,     s.keystore, s.files,       s.dialogs,    s.sound,      s.random,
            s.instance,  s.trace,    s.stop,        s.probe,      s.state,      s.marker,
            s.dataFiles, s.notifier, s.captureKeys, s.pointGuide, s.fileDialog, screen};
}

Text PointText(pagecheck::Point p)
{
    return FormatInt(p.x) + u"," + FormatInt(p.y);
}

/// A window beside the sim page, its points calibrated to the page's own centres, lottery 0.
struct PageReferences : ::testing::Test
{
    SimApp t;
    window::Form1& f = t.form;
    SimBettingPage page{t.sim.clock, t.sim.input};
    platform::Services os = WithScreen(t.sim.services, page);
    window::App app{f, os, t.deploy};

    void SetUp() override
    {
        program::WireForm(app);
        program::StartTimers(app);
        f.Timer1.setEnabled(false);
        f.Timer2.setEnabled(false);
        t.selectLottery(0);
        // The window beside the page, as the user keeps it.
        t.sim.windowing.rect = {700, 0, 1341, 332};
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(row);
        f.Combo1.setListIndex(0);
        calibrate();
    }
    void calibrate()
    {
        for (int d = 0; d <= 9; ++d)
            f.Tww[static_cast<std::size_t>(d)].setText(PointText(page.digitPoint(0, d)));
        f.Texcha.setText(FormatInt(SimBettingPage::kRowPitch));
        f.Tbt.setText(PointText(page.multiplierPoint()));
        f.Tok.setText(PointText(page.betPoint()));
    }
    /// 试点 with the box answered Yes and the page kind as given; the map tour run to its end.
    void shidian(bool clearsRow = true)
    {
        t.sim.dialogs.yesNoAnswers = {true, clearsRow};
        f.Cmdshidian.click();
        t.sim.loop.runFor(20 * automation::kPointTestStepMs);
    }
    /// The window's boxes as a settings file holds them.
    Text settingsText()
    {
        Text settings;
        for (const window::TextBox* box : {&f.Tww[0], &f.Tww[1], &f.Tww[2], &f.Tww[3], &f.Tww[4], &f.Tww[5],
                                           &f.Tww[6], &f.Tww[7], &f.Tww[8], &f.Tww[9], &f.Tbt, &f.Tok, &f.Twj,
                                           &f.Tbts, &f.Text6, &f.Tww[10], &f.Tww[11], &f.Texcha, &f.Twj1})
            settings += box->text() + u"\r\n";
        return settings;
    }
    int clicks() const
    {
        int n = 0;
        for (const auto& e : t.sim.input.events())
            n += e.kind == platform::sim::InputEvent::Kind::Click;
        return n;
    }
    bool anySelected()
    {
        for (int row = 0; row < 5; ++row)
            for (int d = 0; d <= 10; ++d)
                if (page.selected(row, d))
                    return true;
        return false;
    }
    bool usableInEveryRow()
    {
        for (int row = 0; row < 5; ++row) {
            f.Combo1.setListIndex(row);
            if (!automation::PageReferencesUsable(f))
                return false;
        }
        f.Combo1.setListIndex(0);
        return true;
    }
    /// What the page shows at digit d of `row` with only that digit selected (clicked on, looked
    /// at, clicked off again).
    pagecheck::Image selectedLookOnThePage(int row, int d)
    {
        const pagecheck::Point p = page.digitPoint(row, d);
        t.sim.input.moveTo(p.x, p.y);
        t.sim.input.leftClick();
        t.sim.loop.runFor(10);
        pagecheck::Image look = page.capture(pagecheck::ReferenceRect(p)).value();
        t.sim.input.leftClick();
        t.sim.loop.runFor(10);
        return look;
    }
};

// The looks are the page's own (its unselected face now, its selected face as the page draws a
// selection, in every row), the page kept nothing selected and took no bet, and the rows below
// the first, which look alike, cost two clicks each instead of twenty.
TEST_F(PageReferences, ShidianTakesEachPointsLooksFromThePageAndBetsNothing)
{
    const platform::PointerPosition user = t.sim.input.pointer();
    shidian();
    EXPECT_EQ(t.sim.input.pointer().x, user.x);
    EXPECT_EQ(t.sim.input.pointer().y, user.y);
    ASSERT_EQ(t.sim.dialogs.questions.size(), 2u);
    EXPECT_TRUE(Contains(t.sim.dialogs.questions[0].prompt, u"不会投注"));
    EXPECT_TRUE(page.bets().empty());
    EXPECT_TRUE(page.refused().empty());
    EXPECT_FALSE(anySelected());
    EXPECT_EQ(clicks(), 20 + 4 * 2);
    ASSERT_TRUE(usableInEveryRow());
    const pagecheck::PageReferences& refs = f.pageReferences.value();
    EXPECT_EQ(refs.kind, PageKind::ClearsRow);
    for (const auto& [row, d] : {std::pair{0, 0}, {0, 9}, {3, 5}, {4, 9}}) {
        const auto& ref = refs.digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(d)];
        const pagecheck::Point p = page.digitPoint(row, d);
        EXPECT_EQ(ref.at, p);
        EXPECT_EQ(ref.looks.unselected, page.capture(pagecheck::ReferenceRect(p)).value()) << row << " " << d;
        EXPECT_EQ(ref.looks.selected, selectedLookOnThePage(row, d)) << row << " " << d;
        EXPECT_NE(ref.looks.selected, ref.looks.unselected);
    }
    EXPECT_EQ(refs.multiplier.at, page.multiplierPoint());
    EXPECT_EQ(refs.betButton.look, page.capture(pagecheck::ReferenceRect(page.betPoint())).value());
    // Kept in the state folder, under the lottery's feed, as they are held.
    const auto stored = t.sim.state.read(u"page-HN60.ref", automation::kMaxPageReferencesBytes);
    ASSERT_TRUE(stored);
    const auto decoded = automation::DecodePageReferences(*stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->digits[2][7].looks.selected, refs.digits[2][7].looks.selected);
    // The map tour still follows, with the pointer back where the user had it.
    EXPECT_EQ(t.sim.pointGuide.markers.size(), 13u);
}

TEST_F(PageReferences, ThePageKindIsTheUsersAnswer)
{
    shidian(false);
    EXPECT_EQ(f.pageReferences.value().kind, PageKind::KeepsRow);
    const auto decoded = automation::DecodePageReferences(t.sim.state.files.at(u"page-HN60.ref"));
    EXPECT_EQ(decoded.value().kind, PageKind::KeepsRow);
}

TEST_F(PageReferences, NoToTheBoxClicksNothingAndKeepsNothing)
{
    t.sim.dialogs.yesNoAnswers = {false};
    f.Cmdshidian.click();
    t.sim.loop.runFor(20 * automation::kPointTestStepMs);
    EXPECT_EQ(clicks(), 0);
    EXPECT_FALSE(f.pageReferences);
    EXPECT_FALSE(t.sim.state.exists(u"page-HN60.ref"));
}

// A page that shows no selection (its buttons disabled) gives no references: both looks would be
// the same, and no check could tell a click that took from one that did not. The user is told
// which points are without.
TEST_F(PageReferences, APointWhoseLooksComeOutTheSameHasNone)
{
    page.setFault(PageFault::Disabled);
    shidian();
    EXPECT_FALSE(automation::PageReferencesUsable(f));
    const auto& refs = f.pageReferences.value();
    EXPECT_TRUE(refs.digits[0][4].looks.selected.empty());
    ASSERT_FALSE(t.sim.dialogs.messages.empty());
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"万位 数字4"))
        << ToUtf8(t.sim.dialogs.messages.back().prompt);
    EXPECT_FALSE(anySelected());
}

// A digit the user left selected on the page would read the wrong way round (its selected look
// first): it gets no references, the page keeps it as the user left it, and the user is told
// to clear it.
TEST_F(PageReferences, ADigitLeftSelectedBeforeGetsNone)
{
    const pagecheck::Point p = page.digitPoint(0, 6);
    t.sim.input.moveTo(p.x, p.y);
    t.sim.input.leftClick();
    t.sim.loop.runFor(10);
    ASSERT_TRUE(page.selected(0, 6));
    shidian();
    EXPECT_TRUE(page.selected(0, 6));
    EXPECT_TRUE(f.pageReferences.value().digits[0][6].looks.selected.empty());
    EXPECT_FALSE(f.pageReferences.value().digits[0][5].looks.selected.empty());
    EXPECT_FALSE(automation::PageReferencesUsable(f));
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"万位 数字6: 试点前已被选中"));
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"请先清除"));
}

// A point under the program's own window is never clicked (it would press a control of ours):
// it has no references, and the user is told why.
TEST_F(PageReferences, APointUnderTheOwnWindowIsNotClicked)
{
    t.sim.windowing.rect = {100, 100, 741, 432}; // over rows 2 .. 4 and the field
    shidian();
    for (const auto& e : t.sim.input.events()) {
        if (e.kind == platform::sim::InputEvent::Kind::Click) {
            EXPECT_LT(e.y, 100) << e.x << "," << e.y;
        }
    }
    EXPECT_TRUE(f.pageReferences.value().digits[2][5].looks.selected.empty());
    EXPECT_TRUE(f.pageReferences.value().multiplier.look.empty());
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"百位 数字5: 在本程序的窗口下面"));
}

// A row that does not look like the first (here every row below the first covered by an
// overlay over the rows) is not given the first row's selected looks: each of its buttons is
// clicked, and a covered one has none.
TEST_F(PageReferences, ARowUnlikeTheFirstSharesNothing)
{
    // The overlay comes once the first row's twenty clicks are done.
    page.setFaultAfterClicks(20, PageFault::Overlay);
    shidian();
    EXPECT_GT(clicks(), 20 + 4 * 2);
    EXPECT_TRUE(f.pageReferences.value().digits[2][3].looks.selected.empty());
    f.Combo1.setListIndex(2);
    EXPECT_FALSE(automation::PageReferencesUsable(f));
    EXPECT_TRUE(page.bets().empty());
}

// The end of 取点 takes the references at the points just taken.
TEST_F(PageReferences, TheEndOfThePointCaptureTakesThem)
{
    t.sim.dialogs.yesNoAnswers = {true, true};
    f.Cmdqudian.click();
    const auto take = [this](pagecheck::Point p) {
        t.sim.input.setPointer(p.x, p.y);
        t.sim.captureKeys.press(platform::CaptureKey::Take);
        t.sim.loop.runFor(100);
    };
    for (int d = 0; d <= 9; ++d)
        take(page.digitPoint(0, d));
    take(page.digitPoint(0, 10));
    take(page.multiplierPoint());
    take(page.betPoint());
    take({20, 600}); // the free point
    EXPECT_FALSE(f.pageReferences);
    take(page.digitPoint(1, 0));
    EXPECT_TRUE(usableInEveryRow());
    EXPECT_TRUE(t.sim.state.exists(u"page-HN60.ref"));
}

// A point box that changes makes its references stale: they are dropped, and do not come back
// when the box gets its old text again (the user recalibrates). A row step that changes drops
// the lower rows' references, not the first row's.
TEST_F(PageReferences, APointThatChangesDropsItsReferences)
{
    shidian();
    ASSERT_TRUE(usableInEveryRow());
    const Text old = f.Tww[3].text();
    f.Tww[3].setText(u"400,400");
    EXPECT_FALSE(automation::PageReferencesUsable(f));
    f.Tww[3].setText(old);
    EXPECT_FALSE(automation::PageReferencesUsable(f));

    shidian();
    f.Texcha.setText(u"41");
    EXPECT_TRUE(automation::PageReferencesUsable(f));
    f.Combo1.setListIndex(1);
    EXPECT_FALSE(automation::PageReferencesUsable(f));

    shidian();
    f.Tok.setText(u"1,1");
    f.Combo1.setListIndex(0);
    EXPECT_FALSE(automation::PageReferencesUsable(f));
}

// A point capture cancelled by Esc puts every box back as it was: the references taken at those
// points still hold, as though the capture had never begun. Only a point that keeps its new
// text makes its references stale.
TEST_F(PageReferences, APointCaptureCancelledByEscKeepsTheReferences)
{
    shidian();
    ASSERT_TRUE(usableInEveryRow());
    f.Cmdqudian.click();
    const pagecheck::Point p = page.digitPoint(0, 0);
    t.sim.input.setPointer(p.x + 1, p.y); // the user rests a pixel beside the first point
    t.sim.captureKeys.press(platform::CaptureKey::Take);
    t.sim.loop.runFor(100);
    ASSERT_NE(f.Tww[0].text(), PointText(p));
    t.sim.captureKeys.press(platform::CaptureKey::Cancel);
    t.sim.loop.runFor(100);
    ASSERT_EQ(f.Tww[0].text(), PointText(p));
    EXPECT_TRUE(automation::PageReferencesUsable(f))
        << "the references of a point Esc put back were dropped: 自动 asks for a recalibration";
}

// Each lottery has its own references, loaded at the switch; a file saved for other points
// (the settings edited since) loads as stale.
TEST_F(PageReferences, ALotterySwitchLoadsItsOwnAndDropsStaleOnes)
{
    shidian();
    const std::string file = t.sim.state.files.at(u"page-HN60.ref");
    // The settings file of lottery 0 holds the same points, lottery 1 has none.
    const Text settings = settingsText();
    t.sim.files.contents[u"/sim/program/shezhi.ini"] = ToUtf8(settings);
    f.Combo2.addItem(u"越南河内一分彩");
    f.Combo2.addItem(u"腾讯分分彩");
    f.Combo2.setListIndex(1);
    EXPECT_FALSE(f.pageReferences);
    f.Combo2.setListIndex(0);
    EXPECT_TRUE(automation::PageReferencesUsable(f));

    // Saved for the bet button one pixel off: that point is stale, the others stand.
    t.sim.files.contents[u"/sim/program/shezhi.ini"] = ToUtf8(settings);
    auto refs = automation::DecodePageReferences(file).value();
    refs.betButton.at.x += 1;
    t.sim.state.files[u"page-HN60.ref"] = automation::EncodePageReferences(refs);
    f.Combo2.setListIndex(1);
    f.Combo2.setListIndex(0);
    ASSERT_TRUE(f.pageReferences);
    EXPECT_TRUE(f.pageReferences->betButton.look.empty());
    EXPECT_FALSE(f.pageReferences->digits[0][0].looks.selected.empty());
    EXPECT_FALSE(automation::PageReferencesUsable(f));
}

// After a restart the start-up's lottery comes with its references, usable at once.
TEST_F(PageReferences, ARestartLoadsThemWithTheLottery)
{
    shidian();
    CycleWorld next{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    next.t.sim.files.contents[u"/sim/program/shezhi.ini"] = ToUtf8(settingsText());
    next.t.sim.state.files = t.sim.state.files;
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.t.form.pageReferences);
    EXPECT_TRUE(automation::PageReferencesUsable(next.t.form));
    EXPECT_EQ(next.t.form.pageReferences->digits[4][8].looks.selected,
              f.pageReferences->digits[4][8].looks.selected);
}

// A state folder that cannot be written keeps the references for this run only, and says so.
TEST_F(PageReferences, AStateFolderThatCannotBeWrittenKeepsThemForThisRun)
{
    t.sim.state.failWrites = true;
    shidian();
    EXPECT_TRUE(automation::PageReferencesUsable(f));
    EXPECT_FALSE(t.sim.state.exists(u"page-HN60.ref"));
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"只在本次运行中有效"));
}

// A damaged file is none, and the user hears of it once, not at every switch.
TEST_F(PageReferences, ADamagedFileIsNoneAndSaysSoOnce)
{
    shidian();
    std::string& file = t.sim.state.files.at(u"page-HN60.ref");
    file[file.size() / 2] = static_cast<char>(file[file.size() / 2] ^ 0x40);
    const std::size_t before = t.sim.dialogs.messages.size();
    automation::LoadPageReferences(app);
    EXPECT_FALSE(f.pageReferences);
    automation::LoadPageReferences(app);
    ASSERT_EQ(t.sim.dialogs.messages.size(), before + 1);
    EXPECT_TRUE(Contains(t.sim.dialogs.messages.back().prompt, u"page-HN60.ref"));
}

// 自动 without usable references: Yes bets unchecked for this run, which the window shows and
// the records box says; the stop clears it. No starts nothing and goes to 试点 instead.
TEST_F(PageReferences, AutomaticModeWithoutReferencesAsksBothWays)
{
    t.sim.dialogs.yesNoAnswers = {true};
    f.Cmdzidong.click();
    ASSERT_EQ(t.sim.dialogs.questions.size(), 1u);
    EXPECT_TRUE(f.automaticMode());
    EXPECT_TRUE(f.betUnchecked);
    EXPECT_EQ(f.Cmdzidong.caption(), u"未核对");
    EXPECT_TRUE(Contains(f.Text2.text(), u"未核对"));
    f.Cmdstop.click();
    EXPECT_FALSE(f.betUnchecked);
    EXPECT_EQ(f.Cmdzidong.caption(), u"自动");

    // No: recalibrate. 试点 asks its own box (answered Yes) and the page kind; no run starts.
    t.sim.dialogs.yesNoAnswers = {false, true, true};
    f.Cmdzidong.click();
    EXPECT_FALSE(f.automaticMode());
    EXPECT_FALSE(f.betUnchecked);
    t.sim.loop.runFor(20 * automation::kPointTestStepMs);
    EXPECT_EQ(t.sim.dialogs.questions.size(), 4u);
    EXPECT_TRUE(automation::PageReferencesUsable(f));

    // With usable references 自动 asks nothing and bets checked.
    f.Cmdzidong.click();
    EXPECT_EQ(t.sim.dialogs.questions.size(), 4u);
    EXPECT_TRUE(f.automaticMode());
    EXPECT_FALSE(f.betUnchecked);
    EXPECT_EQ(f.Cmdzidong.caption(), u"自动");
}

// A platform that cannot capture bets unchecked without asking, and the button says so.
TEST(PageReferencesWithoutCapture, AutomaticModeBetsUncheckedWithoutAsking)
{
    SimApp t;
    program::WireForm(t.app);
    t.form.Cmdzidong.click();
    EXPECT_TRUE(t.sim.dialogs.questions.empty());
    EXPECT_TRUE(t.form.automaticMode());
    EXPECT_TRUE(t.form.betUnchecked);
    EXPECT_EQ(t.form.Cmdzidong.caption(), u"未核对");
    // 试点 there takes no references and clicks nothing.
    t.form.Cmdstop.click();
    t.form.Cmdshidian.click();
    t.sim.loop.runFor(20 * automation::kPointTestStepMs);
    EXPECT_TRUE(t.sim.dialogs.questions.empty());
    for (const auto& e : t.sim.input.events())
        EXPECT_NE(e.kind, platform::sim::InputEvent::Kind::Click);
}

} // namespace
} // namespace tessaly::testing
