/*
 * Covers the panel refresh and the draw of the bet digits. Writing a ranking to Rdaxiao runs the
 * refresh at once: it fills Rlengre, the captions in Lb and the colours in Shape2, and rebuilds
 * the number set in Texshu from the active slots if a gate is open. The draw then takes its digits
 * from Texshu, so what the refresh leaves there is the pool for PickBetDigits. Random numbers and
 * events come from the simulation, which lets the tests script a draw or look at the box in the
 * middle of a highlight.
 */
#include "analysis_fixture.h"

#include <map>
#include <set>

namespace tessaly::analysis::testing {
namespace {

class PanelRefresh : public AnalysisTest
{
protected:
    void refreshWithWorkedRanking()
    {
        // Emptied first so that the next write changes the text even when the box already holds
        // this ranking.
        f.Rdaxiao.setText(u"");
        f.Rdaxiao.setText(kWorkedRanking);
    }
    Text captions() const
    {
        Text out;
        for (std::size_t i = 0; i < f.Lb.size(); ++i)
            out += f.Lb[i].caption();
        return out;
    }
};

TEST_F(PanelRefresh, MachineSelectWithTheHottestSlotKilled)
{
    machineSelect();
    f.slotActive[9] = false;
    f.Shape2[9].setFillColor(window::kWhite);
    refreshWithWorkedRanking();

    // The digits after the bars, read from cold to hot, are 4 6 8 0 2 7 9 1 3 5. Slot 9 therefore
    // shows 5, and killing it takes 5 out of the set, not 9.
    EXPECT_EQ(captions(), u"4680279135");
    EXPECT_EQ(f.Rlengre.text(), u"4680279135");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const window::FormatRun run = f.Rlengre.formatAt(i);
        EXPECT_EQ(run.color, f.slotColours[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(run.bold);
        EXPECT_EQ(f.Shape2[static_cast<std::size_t>(i)].fillStyle(), window::FillStyle::Solid);
        // A refresh recolours active slots only; a killed one must stay white, since white is how
        // the panel shows the kill.
        EXPECT_EQ(f.Shape2[static_cast<std::size_t>(i)].fillColor(),
                  i == 9 ? window::kWhite : f.slotColours[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(f.Rlengre.paragraphCentred(0));
    EXPECT_EQ(f.Texshu.text(), u"012346789");
    EXPECT_EQ(f.refreshedSet, u"012346789");
}

TEST_F(PanelRefresh, SelfSelectWithSlotNineKilled)
{
    f.slotActive[9] = false;
    f.Shape2[9].setFillColor(window::kWhite);
    refreshWithWorkedRanking();

    EXPECT_EQ(captions(), u"0123456789");
    // Rlengre is coloured by rank in both modes.
    EXPECT_EQ(f.Rlengre.text(), u"4680279135");
    EXPECT_EQ(f.Rlengre.formatAt(9).color, f.slotColours[9]);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(f.Shape2[i].fillColor(), f.slotColours[5]);
    EXPECT_EQ(f.Shape2[9].fillColor(), window::kWhite);
    // In self-select mode slot i shows digit i, so the same killed slot now costs the set its 9.
    EXPECT_EQ(f.Texshu.text(), u"012345678");
}

TEST_F(PanelRefresh, AnEmptyRankingChangesNoSlotAndKeepsEveryDigitInTheSet)
{
    machineSelect();
    refreshWithWorkedRanking();
    const Text before = captions();
    ASSERT_EQ(f.Texshu.text(), u"0123456789");
    // The captions must survive this passing empty state, because the number set is built from
    // them.
    f.Rdaxiao.setText(u""); // what the history rebuild does first
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
}

TEST_F(PanelRefresh, ShortRankingLaysOutWhatItHas)
{
    machineSelect();
    f.Rdaxiao.setText(u"1|3,2|8");
    EXPECT_EQ(f.Rlengre.text(), u"38");
    EXPECT_EQ(f.Lb[0].caption(), u"3");
    EXPECT_EQ(f.Lb[1].caption(), u"8");
    // Positions before the first character are not highlighted.
    EXPECT_EQ(f.Rlengre.formatAt(0).color, f.slotColours[8]);
    // Colours are counted from the hot end: with two characters, character i takes colour 10 - 2 +
    // i, so 3 gets colour 8 and 8 gets colour 9.
    EXPECT_EQ(f.Rlengre.formatAt(1).color, f.slotColours[9]);
}

struct GateCase
{
    const char* name;
    std::int16_t fetchCount;
    const char16_t* interval;
    const char16_t* killRank;
    const char16_t* spread;
    bool rebuilt;
};

class Gates : public PanelRefresh, public ::testing::WithParamInterface<GateCase>
{};

TEST_P(Gates, DecideWhetherTheNumberSetFollowsThePanel)
{
    const GateCase& c = GetParam();
    f.fetchCount = c.fetchCount;
    f.Txuanhaojiange.setText(c.interval);
    f.killRank = c.killRank;
    f.Tbuju.setText(c.spread);
    // Slot 0 shows digit 0 here, so a rebuilt set reads 123456789 and cannot be mistaken for the
    // 13 put in beforehand.
    f.slotActive[0] = false;
    f.Texshu.setText(u"13");
    refreshWithWorkedRanking();
    EXPECT_EQ(f.Texshu.text(), c.rebuilt ? u"123456789" : u"13");
}

// One open gate is enough. The first opens when the fetch count is a multiple of the interval: 0
// and 40 are for 20, 7 is not. The second opens when the kill rank has reached the spread: 1
// against 1 does, 2 against 3 does not. An interval that is empty, zero, no number or too large
// counts as open, and so does a missing rank or spread.
INSTANTIATE_TEST_SUITE_P(Cases, Gates,
                         ::testing::Values(GateCase{"BeforeTheFirstFetch", 0, u"20", u" 0", u"1", true},
                                           GateCase{"BothClosed", 7, u"20", u" 0", u"1", false},
                                           GateCase{"KillRankAtSpread", 7, u"20", u" 1", u"1", true},
                                           GateCase{"KillRankBelowSpread", 7, u"20", u" 2", u"3", false},
                                           GateCase{"FetchOnTheInterval", 40, u"20", u" 0", u"1", true},
                                           GateCase{"IntervalEmpty", 7, u"", u" 0", u"1", true},
                                           GateCase{"IntervalZero", 7, u"0", u" 0", u"1", true},
                                           GateCase{"IntervalNoNumber", 7, u"abc", u" 0", u"1", true},
                                           GateCase{"IntervalOutOfRange", 7, u"99999", u" 0", u"1", true},
                                           GateCase{"KillRankNotTrackedYet", 7, u"20", u"", u"1", true},
                                           GateCase{"SpreadEmpty", 7, u"20", u" 0", u"", true}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PanelRefresh, NoActiveSlotEmptiesTheSetOnAnOpenGate)
{
    // The refresh accepts an empty set, unlike a click that kills the tenth slot, which leaves the
    // set as the ninth kill left it.
    f.slotActive.fill(false);
    refreshWithWorkedRanking();
    EXPECT_EQ(f.Texshu.text(), u"");
}

TEST_F(PanelRefresh, ModeSwitchSetsTheSetBeforeThePass)
{
    f.Ttj.setText(HistoryOfFirstDigits("3155309721"));
    // With both gates closed the pass cannot touch the set, so what Texshu holds after the switch
    // comes from the switch itself. Built after the pass, it would lack 4, the new digit of slot
    // 0, instead of 0.
    closeGates();
    f.slotActive[0] = false;

    f.Check2.setValue(1);
    EXPECT_EQ(f.Check2.caption(), u"机选");
    EXPECT_FALSE(f.Cmdxiugai.enabled());
    // Built from the self-select captions 1 .. 9; the pass then lays the panel out by rank.
    EXPECT_EQ(f.Texshu.text(), u"123456789");
    EXPECT_EQ(f.Lb[0].caption(), u"4");

    f.Check2.setValue(0);
    EXPECT_EQ(f.Check2.caption(), u"自选");
    EXPECT_TRUE(f.Cmdxiugai.enabled());
    // This is what selfSelectSet holds. Slot 0 is still killed, so a set built from the active
    // slots would lack a digit.
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
    EXPECT_EQ(f.Lb[0].caption(), u"0");
}

TEST_F(PanelRefresh, HighlightLetsEventsRunAfterEveryOccurrence)
{
    // A loop that reports what the box looks like at each pause.
    struct WatchingLoop final : platform::EventLoop
    {
        window::RichTextBox* box = nullptr;
        std::vector<std::pair<int, bool>> pauses; // selection start, bold there
        void addTimer(platform::Timer&) override {}
        void sleep(int) override {}
        void pumpEvents() override
        {
            // The bold flag is read during the pause, which shows that each match is formatted
            // before events run.
            pauses.push_back({box->selStart(), box->formatAt(box->selStart()).bold});
        }
        void post(std::function<void()>) override {}
    } loop;
    platform::Services os = t.sim.services;
    platform::Services watched{os.clock,     loop,      os.http,     os.input, os.windowing,
                               os.clipboard, os.shell,  os.keystore, os.files, os.dialogs,
                               os.sound,     os.random, os.instance};
    window::App app{f, watched, t.deploy};
    // Must be set before the highlight starts, as every pause reads through this pointer.
    loop.box = &f.Text2;
    f.Text2.setText(u"中 挂 中中");

    HighlightText(app, f.Text2, u"中", window::kRed, true);
    // The matches stand at 0, 4 and 5; the two adjacent ones get a pause each.
    EXPECT_EQ(loop.pauses, (std::vector<std::pair<int, bool>>{{0, true}, {4, true}, {5, true}}));
    EXPECT_EQ(f.Text2.text(), u"中 挂 中中");
    EXPECT_FALSE(f.Text2.formatAt(2).bold);
    EXPECT_EQ(f.Text2.selStart(), 5);
    EXPECT_EQ(f.Text2.selLength(), 1);
}

TEST_F(PanelRefresh, SmallHandlers)
{
    f.fetchCount = 12;
    f.Label25.setCaption(u"12");
    f.Label25.dblClick();
    EXPECT_EQ(f.Label25.caption(), u"0");
    // Only the caption goes back to 0; the count that the interval gate reads keeps running.
    EXPECT_EQ(f.fetchCount, 12);

    for (window::Label* label : {&f.Label36, &f.Label39}) {
        f.Text2.setText(u"0754 中\r\n");
        label->click();
        EXPECT_EQ(f.Text2.text(), u"");
    }
}

// --- The draw of the bet digits ---------------------------------------------------------------

class BetDigits : public AnalysisTest
{};

bool DistinctAscendingEachFollowedByBlank(const Text& digits)
{
    // An even length also keeps the read of digits[i + 1] inside the text. Empty text passes, as a
    // draw of no digits should.
    if (digits.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!IsAsciiDigit(digits[i]) || digits[i + 1] != u' ' || (i > 0 && digits[i - 2] >= digits[i]))
            return false;
    }
    return true;
}

TEST_F(BetDigits, EveryCountFromZeroToTen)
{
    for (std::int16_t count = 0; count <= 10; ++count) {
        const Text digits = PickBetDigits(t.app, count);
        EXPECT_EQ(digits.size(), 2u * static_cast<std::size_t>(count)) << count;
        EXPECT_TRUE(DistinctAscendingEachFollowedByBlank(digits)) << ToUtf8(digits);
    }
    EXPECT_EQ(PickBetDigits(t.app, 10), u"0 1 2 3 4 5 6 7 8 9 ");
}

struct ShortPoolCase
{
    const char* name;
    const char16_t* pool;
    std::int16_t count;
    const char16_t* digits;
};

class ShortPool : public BetDigits, public ::testing::WithParamInterface<ShortPoolCase>
{};

TEST_P(ShortPool, GivesWhatThePoolHasAndNeverWaits)
{
    f.Texshu.setText(GetParam().pool);
    // A pool with fewer different digits than asked must end the draw early: 735 asked for five
    // gives three. Drawing on until five were found would never return.
    EXPECT_EQ(PickBetDigits(t.app, GetParam().count), GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortPool,
    ::testing::Values(ShortPoolCase{"FewerDigitsThanAsked", u"735", 5, u"3 5 7 "},
                      ShortPoolCase{"RepeatedDigitsCountOnce", u"3377", 3, u"3 7 "},
                      ShortPoolCase{"EmptyPool", u"", 5, u""}, ShortPoolCase{"BlanksOnly", u"   ", 2, u""},
                      ShortPoolCase{"BlanksAround", u" 91 ", 2, u"1 9 "},
                      ShortPoolCase{"CountAboveTen", u"0123456789", 11, u"0 1 2 3 4 5 6 7 8 9 "},
                      ShortPoolCase{"NegativeCount", u"0123456789", -3, u""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(BetDigits, ScriptedDrawsPickPositions)
{
    // 0.95 of ten positions is the tenth ("9"); then 0.0 of the nine left is "0", 0.5 of the
    // eight left ("12345678") is the fifth, "5".
    t.sim.random.script({0.95, 0.0, 0.5});
    // Drawn in the order 9, 0, 5 but returned ascending.
    EXPECT_EQ(PickBetDigits(t.app, 3), u"0 5 9 ");
}

TEST_F(BetDigits, UniformOverThePoolsPositions)
{
    // "0012": 0 holds half of the positions. Two digits drawn as if by drawing again on a repeat:
    // {0,1} and {0,2} each 1/2 * 1/2 + 1/4 * 2/3 = 5/12, {1,2} 2 * 1/4 * 1/3 = 1/6.
    f.Texshu.setText(u"0012");
    // At this many draws the standard error of a share of one half is about 0.0032, so the
    // tolerance of 0.015 is more than four times that.
    constexpr int kDraws = 24000;
    std::map<Text, int> singles;
    std::map<Text, int> pairs;
    for (int i = 0; i < kDraws; ++i) {
        t.sim.loop.sleep(7);
        ++singles[PickBetDigits(t.app, 1)];
        ++pairs[PickBetDigits(t.app, 2)];
    }
    auto share = [](const std::map<Text, int>& seen, TextView key) {
        const auto it = seen.find(Text(key));
        return it == seen.end() ? 0.0 : static_cast<double>(it->second) / kDraws;
    };
    EXPECT_NEAR(share(singles, u"0 "), 0.5, 0.015);
    EXPECT_NEAR(share(singles, u"1 "), 0.25, 0.015);
    EXPECT_NEAR(share(singles, u"2 "), 0.25, 0.015);
    EXPECT_NEAR(share(pairs, u"0 1 "), 5.0 / 12, 0.015);
    EXPECT_NEAR(share(pairs, u"0 2 "), 5.0 / 12, 0.015);
    EXPECT_NEAR(share(pairs, u"1 2 "), 1.0 / 6, 0.015);
    // Exactly three outcomes each, so no pair such as "0 0 " was ever drawn.
    EXPECT_EQ(singles.size(), 3u);
    EXPECT_EQ(pairs.size(), 3u);
}

TEST_F(BetDigits, Label3DrawsText6Digits)
{
    f.Text6.setText(u"3");
    f.Label3.click();
    EXPECT_EQ(f.Text1.text().size(), 6u);
    EXPECT_TRUE(DistinctAscendingEachFollowedByBlank(f.Text1.text()));

    // Text6 no whole number: the bet digits stay.
    f.Text1.setText(u"1 3 5 ");
    // Without a count the redraw gives up before it writes to Text1, and RedrawBetDigits reports
    // this as false.
    f.Text6.setText(u"");
    f.Label3.click();
    EXPECT_EQ(f.Text1.text(), u"1 3 5 ");
    EXPECT_FALSE(RedrawBetDigits(t.app));
}

} // namespace
} // namespace tessaly::analysis::testing
