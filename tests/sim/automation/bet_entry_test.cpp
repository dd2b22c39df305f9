// The bet entry as the page receives it: every move, click and key with its virtual time, the
// waits between them, and the steps a failing box skips.

#include "automation/bet_entry.h"
#include "automation/plan_copy.h"
#include "base/convert.h"
#include "support/case_name.h"
#include "support/sim_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/// A calibrated window: digit d of the first row at (100 + 42 d, 35), the further "10" button
/// at (520, 35), rows 40 px apart, row "百位定胆" chosen.
class BetEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(row);
        f.Combo1.setListIndex(2);
        for (int d = 0; d <= 9; ++d)
            f.Tww[static_cast<std::size_t>(d)].setText(FormatInt(100 + 42 * d) + u",35");
        f.Tww[10].setText(u"261,317");
        f.Tww[11].setText(u"520,35");
        f.Tbt.setText(u"139,253");
        f.Tok.setText(u"265,251");
        f.Texcha.setText(u"40");
        start = t.sim.clock.nowMs();
    }

    /// The recorded actions, each after its time in ms from the start of the entry.
    std::vector<std::string> Timed() const
    {
        std::vector<std::string> out;
        const auto lines = t.sim.input.script();
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.push_back(std::to_string(t.sim.input.events()[i].atMs - start) + " " + lines[i]);
        return out;
    }
    /// The clicks only.
    std::vector<std::string> Clicks() const
    {
        std::vector<std::string> out;
        for (const std::string& line : t.sim.input.script()) {
            if (line.starts_with("click"))
                out.push_back(line);
        }
        return out;
    }
    std::vector<int> Keys() const
    {
        std::vector<int> out;
        for (const auto& e : t.sim.input.events()) {
            if (e.kind == platform::sim::InputEvent::Kind::KeyDown)
                out.push_back(e.key);
        }
        return out;
    }

    testing::SimApp t;
    window::Form1& f = t.form;
    std::int64_t start = 0;
};

TEST_F(BetEntry, EntersFiveDigitsTheMultiplierAndTheBetWithItsWaits)
{
    f.Text1.setText(u"1 3 5 7 9");
    f.Text4.setText(u"2");
    f.Text5.setText(u"3");
    EnterBet(t.app);

    EXPECT_THAT(Timed(), ElementsAre("1500 move 142,115", "1500 click 142,115", //
                                     "1800 move 226,115", "1800 click 226,115", //
                                     "2100 move 310,115", "2100 click 310,115", //
                                     "2400 move 394,115", "2400 click 394,115", //
                                     "2700 move 478,115", "2700 click 478,115", //
                                     "3000 move 139,253", "3000 click 139,253", // into the field
                                     "3000 down 8", "3000 up 8",                // Backspace
                                     "3100 down 17", "3100 down 65", "3100 up 65", "3100 up 17", // Ctrl+A
                                     "3200 down 54", "3200 up 54",                               // 6
                                     "4300 move 265,251", "4300 click 265,251"));
    EXPECT_THAT(t.sim.loop.sleeps(), ElementsAre(1000, 500, 300, 300, 300, 300, 300, 100, 100, 100, 1000));
    EXPECT_EQ(t.sim.clock.nowMs() - start, 4300);
    EXPECT_TRUE(f.betPlaced);
    EXPECT_FALSE(f.betEntryRunning);
    EXPECT_EQ(f.cursorPos, (window::ScreenPoint{265, 251})); // the pointer stays on the bet button
    EXPECT_EQ(t.sim.windowing.topmostCalls, 0);              // only the free point's click raises the window
}

struct CodeCase
{
    const char* name;
    const char16_t* text;
    std::vector<std::string> digitClicks; // before the click into the field
    int waits;                            // one 300 ms wait per code character
    const char16_t* booked;               // the bet as clicked, which its settlement books
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << '"' << ToUtf8(ReplaceAll(ReplaceAll(c.text, u"\r", u"\\r"), u"\n", u"\\n")) << '"';
}

class Codes : public BetEntry, public ::testing::WithParamInterface<CodeCase>
{};

TEST_P(Codes, EachCodeMakesItsClick)
{
    f.Text1.setText(GetParam().text);
    const EntryEnd end = EnterBet(t.app);
    std::vector<std::string> expected = GetParam().digitClicks;
    expected.insert(expected.end(), {"click 139,253", "click 265,251"});
    EXPECT_THAT(Clicks(), ElementsAreArray(expected));
    EXPECT_EQ(std::count(t.sim.loop.sleeps().begin(), t.sim.loop.sleeps().end(), 300), GetParam().waits);
    EXPECT_TRUE(f.betPlaced);
    ASSERT_TRUE(end.bet.has_value());
    EXPECT_EQ(end.bet->digits, Text(GetParam().booked));
    const Text booked(GetParam().booked);
    EXPECT_EQ(end.bet->digitCount, std::count_if(booked.begin(), booked.end(), IsAsciiDigit));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Codes,
    ::testing::Values(
        CodeCase{"zero_then_the_free_point", u"0 10", {"click 100,115", "click 261,317"}, 2, u"0"},
        CodeCase{"one_and_A", u"110", {"click 142,115", "click 261,317"}, 2, u"1"},
        // The page toggles a digit at each click: a repeat is clicked at its first
        // place only, and its wait stays.
        CodeCase{"one_twice", u"1 1", {"click 142,115"}, 2, u"1"},
        CodeCase{"repeats_later_in_the_text",
                 u"3 1 3 1 5",
                 {"click 226,115", "click 142,115", "click 310,115"},
                 5,
                 u"3 1 5"},
        CodeCase{"blanks_around_are_trimmed", u" 9 ", {"click 478,115"}, 1, u"9"},
        CodeCase{"letters_and_line_break_click_nothing_but_wait",
                 u"1a2\r\n",
                 {"click 142,115", "click 184,115"},
                 5,
                 u"12"}),
    testing::CaseName());

// A bet text without a digit to click on a number button 0-9 (none at all, only the free
// point's "10" or number point 11, or a digit whose button has no point) would send the bet
// button with no number selected: the entry stops before its first click, with the reason.
TEST_F(BetEntry, ABetWithoutADigitToClickStopsBeforeTheFirstClick)
{
    f.Tww[4].setText(u"");
    for (const char16_t* text : {u"", u"  ", u"10", u"11", u"10 11", u"a", u"4 4"}) {
        SCOPED_TRACE(ToUtf8(Text(text)));
        t.sim.input.clear();
        f.Text1.setText(text);
        const automation::EntryEnd end = EnterBet(t.app);
        EXPECT_THAT(t.sim.input.script(), IsEmpty());
        EXPECT_FALSE(f.betPlaced);
        EXPECT_FALSE(end.bet.has_value());
        EXPECT_EQ(end.stopReason, Text(automation::kNoDigitReason));
    }
}

TEST_F(BetEntry, FreePointCodeRaisesTheWindow)
{
    f.Text1.setText(u"10 3");
    EnterBet(t.app);
    EXPECT_EQ(t.sim.windowing.topmostCalls, 1);
}

TEST_F(BetEntry, ZeroStakeEntersNothing)
{
    f.Text1.setText(u"1 3 5");
    for (const char16_t* zero : {u"0", u"00", u" 0 "}) {
        f.Text4.setText(zero);
        EnterBet(t.app);
    }
    EXPECT_THAT(t.sim.input.events(), IsEmpty());
    EXPECT_FALSE(f.betPlaced);
    EXPECT_THAT(t.sim.loop.sleeps(), ElementsAre(1000, 500, 1000, 500, 1000, 500));
}

// A stake that gives no whole multiple to type would send the bet at whatever the page's field
// holds: the entry stops before its first click, with a reason that names the box.
TEST_F(BetEntry, AStakeWithoutAWholeMultipleStopsBeforeTheFirstClick)
{
    for (const auto& [stake, unit] : {std::pair{u"", u"1"}, {u"x", u"1"}, {u"1.5", u"1"}, {u"3", u""}}) {
        SCOPED_TRACE(ToUtf8(Text(stake)) + " x " + ToUtf8(Text(unit)));
        t.sim.input.clear();
        f.Text1.setText(u"1");
        f.Text4.setText(stake);
        f.Text5.setText(unit);
        const automation::EntryEnd end = EnterBet(t.app);
        EXPECT_THAT(Clicks(), ElementsAre());
        EXPECT_THAT(Keys(), ElementsAre());
        EXPECT_FALSE(f.betPlaced);
        EXPECT_FALSE(end.bet.has_value());
        EXPECT_EQ(end.stopReason, Text(automation::kNoMultipleReason));
    }
}

TEST_F(BetEntry, MultiplierIsTheExactProductAsDigitKeys)
{
    f.Text1.setText(u"7");
    f.Text4.setText(u"12");
    f.Text5.setText(u"10");
    EnterBet(t.app);
    EXPECT_THAT(Keys(), ElementsAre(8, 17, 65, 49, 50, 48));
}

TEST_F(BetEntry, ADigitWithoutItsPointIsSkippedAndTheEntryGoesOn)
{
    f.Text1.setText(u"1 2 3");
    f.Tww[2].setText(u"");
    const EntryEnd end = EnterBet(t.app);
    EXPECT_THAT(Clicks(), ElementsAre("click 142,115", "click 226,115", "click 139,253", "click 265,251"));
    ASSERT_TRUE(end.bet.has_value());
    EXPECT_EQ(end.bet->digits, u"1 3"); // the digits the page holds
}

// Without the multiplier field's point the multiple's keys would go to whatever has the focus
// (on the betting page: the last digit button), and without the bet button's the bet would
// never go while its digits stay selected. A text with "11" would click number point 11, which
// the page takes as a number of the bet that no draw has. Each stops before the first click.
TEST_F(BetEntry, AnEntryThatCouldNotSendWhatItBooksStopsBeforeTheFirstClick)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* field;
        const char16_t* button;
        TextView reason;
    };
    for (const Case& c : {Case{u"1 2", u"x", u"265,251", automation::kNoFieldPointReason},
                          Case{u"1 2", u"", u"265,251", automation::kNoFieldPointReason},
                          Case{u"1 2", u"139,253", u"", automation::kNoBetButtonPointReason},
                          Case{u"11 3", u"139,253", u"265,251", automation::kPointElevenReason},
                          Case{u"113", u"139,253", u"265,251", automation::kPointElevenReason},
                          Case{u"3 11", u"139,253", u"265,251", automation::kPointElevenReason}}) {
        SCOPED_TRACE(ToUtf8(Text(c.text)) + " / " + ToUtf8(Text(c.field)) + " / " + ToUtf8(Text(c.button)));
        t.sim.input.clear();
        f.Text1.setText(c.text);
        f.Tbt.setText(c.field);
        f.Tok.setText(c.button);
        f.betPlaced = false;
        const EntryEnd end = EnterBet(t.app);
        EXPECT_THAT(Clicks(), ::testing::IsEmpty());
        EXPECT_THAT(Keys(), ::testing::IsEmpty());
        EXPECT_FALSE(f.betPlaced);
        EXPECT_FALSE(end.bet.has_value());
        EXPECT_EQ(end.stopReason, Text(c.reason));
    }
}

/// Input that calls back into the program at its first click, as a platform that let events
/// run in the middle of an entry would.
class IntrudingInput final : public platform::Input
{
public:
    explicit IntrudingInput(platform::Input& inner) : inner_(inner) {}
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void leftClick() override
    {
        inner_.leftClick();
        if (intrude && !intruded_) {
            intruded_ = true;
            intrude();
        }
    }
    void keyDown(int key) override { inner_.keyDown(key); }
    void keyUp(int key) override { inner_.keyUp(key); }
    platform::PointerPosition pointer() override { return inner_.pointer(); }
    std::function<void()> intrude;

private:
    platform::Input& inner_;
    bool intruded_ = false;
};

TEST_F(BetEntry, NothingElseMovesThePointerWhileAnEntryRuns)
{
    f.Text1.setText(u"1 3");
    EnterBet(t.app);
    const std::vector<std::string> alone = t.sim.input.script();
    t.sim.input.clear();

    IntrudingInput input(t.sim.input);
    platform::Services os = t.sim.services;
    platform::Services services{os.clock,    os.loop,     os.http,  input,      os.windowing, os.clipboard,
                                os.shell,    os.keystore, os.files, os.dialogs, os.sound,     os.random,
                                os.instance, os.trace,    os.stop,  os.probe,   os.state,     os.marker};
    window::App app{f, services, t.deploy};
    WireAutomation(app);
    f.Twj.setText(u"700,40");
    f.Twj1.setText(u"800,40");
    input.intrude = [&] {
        EnterBet(app);
        ClickAnyPoint(app);
        ClickNumberButton(app, 5);
        ClickBetButton(app);
        ClickByCode(app, u'7');
        CopyExternalPlan(app);
        ClickExternalFront(app);
        TimedPlanCopy(app);
        f.Check1.click(); // the manual copy
    };
    EnterBet(app);
    EXPECT_THAT(t.sim.input.script(), ElementsAreArray(alone));

    // Once the entry is over, the pointer is free again.
    t.sim.input.clear();
    ClickExternalFront(app);
    EXPECT_THAT(t.sim.input.script(), ElementsAre("move 800,40", "click 800,40", "click 800,40"));
}

} // namespace
} // namespace tessaly::automation
