#include "analysis/kill_panel.h"
#include "analysis_fixture.h"

namespace tessaly::analysis::testing {
namespace {

constexpr TextView kWarning = u"警告!不能超过投注码数,请重新选择!\r\n2024/3/15";

class KillPanel : public AnalysisTest
{
protected:
    /// The panel laid out with the worked ranking, every slot coloured and active.
    void layOut()
    {
        f.Rdaxiao.setText(u"");
        f.Rdaxiao.setText(kWorkedRanking);
    }
};

TEST_F(KillPanel, MachineSelectKillAndReviveTheHottestSlot)
{
    machineSelect();
    layOut();
    f.Text6.setText(u"5");

    f.Lb[9].click();
    EXPECT_EQ(f.Shape2[9].fillColor(), window::kWhite);
    EXPECT_FALSE(f.slotActive[9]);
    EXPECT_EQ(f.killedCount, 1);
    EXPECT_EQ(f.Texshu.text(), u"012346789");
    EXPECT_EQ(f.killRank, u" 9");
    EXPECT_EQ(f.Label29.caption(), u"5\r\n 9");
    EXPECT_TRUE(t.sim.dialogs.messages.empty());

    f.Lb[9].click();
    EXPECT_EQ(f.Shape2[9].fillColor(), window::kRed);
    EXPECT_TRUE(f.slotActive[9]);
    EXPECT_EQ(f.killedCount, 0);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
    EXPECT_EQ(MissingDigits(f), u"");
    // Nothing missing: nothing to track, the rank stays.
    EXPECT_EQ(f.killRank, u" 9");
    EXPECT_EQ(f.Label29.caption(), u"5\r\n 9");
}

TEST_F(KillPanel, TheSixthKillOfFiveBetDigitsWarnsAndStands)
{
    machineSelect();
    layOut();
    f.Text6.setText(u"5");
    for (std::size_t i = 0; i < 5; ++i)
        f.Lb[i].click();
    EXPECT_TRUE(t.sim.dialogs.messages.empty());

    f.Lb[5].click();
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.sim.dialogs.messages[0].prompt, kWarning);
    EXPECT_EQ(t.sim.dialogs.messages[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(f.killedCount, 6);
    EXPECT_EQ(f.Shape2[5].fillColor(), window::kWhite);
    // Slots 0 .. 5 hold 4, 6, 8, 0, 2, 7.
    EXPECT_EQ(f.Texshu.text(), u"1359");
    // The smallest missing digit, 0, has rank 3.
    EXPECT_EQ(f.Label29.caption(), u"0\r\n 3");

    for (std::size_t i = 6; i < 9; ++i)
        f.Lb[i].click();
    EXPECT_EQ(f.Texshu.text(), u"5");
    f.Lb[9].click();
    EXPECT_EQ(f.killedCount, 10);
    EXPECT_EQ(f.Texshu.text(), u"5"); // no slot left: the set stays as the ninth kill left it
    EXPECT_EQ(t.sim.dialogs.messages.size(), 5u);
}

TEST_F(KillPanel, Text6NoNumberWarnsOnEveryClick)
{
    layOut();
    f.Text6.setText(u"");
    f.Lb[2].click();
    f.Lb[2].click();
    EXPECT_EQ(t.sim.dialogs.messages.size(), 2u);
    EXPECT_EQ(f.killedCount, 0);
}

TEST_F(KillPanel, SelfSelectKillsTheDigitAndTracksNoRank)
{
    layOut();
    f.killRank = u" 4";
    f.Label29.setCaption(u"1\r\n 4");
    f.Lb[3].click();
    EXPECT_EQ(f.Shape2[3].fillColor(), window::kWhite);
    EXPECT_EQ(f.Texshu.text(), u"012456789");
    EXPECT_EQ(f.killRank, u" 4");
    EXPECT_EQ(f.Label29.caption(), u"1\r\n 4");
    // Revived into the self-select colour.
    f.Lb[3].click();
    EXPECT_EQ(f.Shape2[3].fillColor(), f.slotColours[5]);
}

TEST_F(KillPanel, ClickBeforeTheFirstRefreshKillsNothing)
{
    machineSelect();
    for (std::size_t i = 0; i < 10; ++i)
        f.Lb[i].setCaption(FormatInt(static_cast<int>(i)));
    f.Rlengre.setText(u"4680279135");
    f.Texshu.setText(u"12345");

    f.Lb[4].click();
    EXPECT_TRUE(f.slotActive[4]);
    EXPECT_EQ(f.killedCount, 0);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
    EXPECT_EQ(f.killRank, u""); // nothing missing any more
}

TEST_F(KillPanel, NothingMissingTracksNothingOnAShortPanel)
{
    machineSelect();
    f.Rlengre.setText(u"46");
    TrackKillRank(t.app);
    EXPECT_EQ(f.killRank, u"");
    EXPECT_EQ(f.Label29.caption(), u"");
    // A missing digit beyond the short panel is not found either.
    f.Texshu.setText(u"012345678");
    TrackKillRank(t.app);
    EXPECT_EQ(f.killRank, u"");
    f.Texshu.setText(u"012356789");
    TrackKillRank(t.app);
    EXPECT_EQ(f.killRank, u" 0");
    EXPECT_EQ(f.Label29.caption(), u"4\r\n 0");
}

TEST_F(KillPanel, KillsSurviveTheModeSwitch)
{
    closeGates();
    f.Ttj.setText(HistoryOfFirstDigits("3155309721"));
    f.Lb[2].click(); // self-select: digit 2
    f.Check2.setValue(1);
    // Now slot 2 is the third coldest digit, 8, and stays killed.
    EXPECT_EQ(f.Lb[2].caption(), u"8");
    EXPECT_EQ(f.Shape2[2].fillColor(), window::kWhite);
    EXPECT_EQ(f.Shape2[3].fillColor(), f.slotColours[3]);
    f.Lb[2].click();
    EXPECT_EQ(f.Shape2[2].fillColor(), f.slotColours[2]);
    EXPECT_EQ(f.killedCount, 0);
}

TEST_F(KillPanel, ClickRunningInsideARefreshIsKept)
{
    machineSelect();
    f.Ttj.setText(HistoryOfFirstDigits("3155309721"));
    // The click waits for the next pause: the first highlight of the next pass.
    t.sim.loop.post([this] { f.Lb[9].click(); });
    AnalyseHistory(t.app);
    EXPECT_FALSE(f.slotActive[9]);
    EXPECT_EQ(f.Shape2[9].fillColor(), window::kWhite);
    EXPECT_EQ(f.Texshu.text(), u"012346789");
}

TEST_F(KillPanel, HoverSetsTheTooltipAndTheHandCursor)
{
    f.Lb[7].mouseMove();
    EXPECT_EQ(f.Lb[7].toolTip(), u"从冷至热,点击变白色为杀码");
    EXPECT_TRUE(f.handCursorLoaded);
}

} // namespace
} // namespace tessaly::analysis::testing
