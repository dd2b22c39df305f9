/*
 * Each test builds a fresh SimApp, and most then call WireChrome, which attaches the handlers that
 * the simulated clicks, double clicks and key presses reach. The outcome is read from what the
 * simulation recorded: beeps, opened addresses, started commands, window sizes and cursors. The
 * key filter runs over a table of boxes and keys, while Valitext, CentreOn and the message box
 * hook are called directly, without wiring. Because the records accumulate within a test, their
 * counts and order matter as much as their contents.
 */
#include "chrome/chrome.h"
#include "support/case_name.h"
#include "support/sim_app.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tessaly::chrome {
namespace {

using testing::SimApp;

struct KeyCase
{
    const char* name;
    // Compared as UTF-8 with the control's own name, so it must be spelled exactly as on the form.
    const char* box;
    char16_t key;
    bool kept;
};

class KeyFilterTest : public ::testing::TestWithParam<KeyCase>
{};

// Walks every control of the form and keeps the last text box that matches. The name must belong
// to an existing text box, since the result is dereferenced at the end.
window::TextBox& BoxNamed(window::Form1& f, std::string_view name)
{
    window::TextBox* found = nullptr;
    f.forEachControl([&](window::Control& c) {
        // An index above 0 marks a later element of a control array, which is passed over.
        if (ToUtf8(c.name()) == name && c.index() <= 0)
            if (auto* box = dynamic_cast<window::TextBox*>(&c))
                found = box;
    });
    return *found;
}

TEST_P(KeyFilterTest, WiredBoxKeepsOrDropsTheKeyAndBeepsOnlyWhenDropping)
{
    SimApp t;
    WireChrome(t.app);
    const KeyCase c = GetParam();
    window::TextBox& box = BoxNamed(t.form, c.box);
    // A dropped key comes back as 0, a kept one unchanged.
    EXPECT_EQ(box.keyPress(c.key), c.kept ? c.key : char16_t{0});
    if (c.kept) {
        EXPECT_TRUE(t.sim.sound.beeps.empty());
    } else {
        ASSERT_EQ(t.sim.sound.beeps.size(), 1u);
        EXPECT_EQ(t.sim.sound.beeps[0], (std::pair{2500, 100}));
    }
}

// The same key fares differently from box to box, so each row pins one box's own rule: a comma is
// dropped by Text4, Text1 and Textxia but kept by Tbts and Tww, and key 22 is dropped by Text4 but
// kept by Txtkey.
INSTANTIATE_TEST_SUITE_P(Boxes, KeyFilterTest,
                         ::testing::Values(KeyCase{"Text4_drops_a_letter", "Text4", u'a', false},
                                           KeyCase{"Text4_drops_a_minus", "Text4", u'-', false},
                                           KeyCase{"Text4_drops_a_point", "Text4", u'.', false},
                                           KeyCase{"Text4_keeps_a_digit", "Text4", u'7', true},
                                           KeyCase{"Text4_keeps_backspace", "Text4", 8, true},
                                           KeyCase{"Text4_drops_ctrl_v", "Text4", 22, false},
                                           KeyCase{"Text4_drops_a_blank", "Text4", u' ', false},
                                           KeyCase{"Text4_drops_a_comma", "Text4", u',', false},
                                           KeyCase{"Text1_drops_a_comma", "Text1", u',', false},
                                           KeyCase{"Text1_keeps_a_blank", "Text1", u' ', true},
                                           KeyCase{"Txtcishu_keeps_a_blank", "Txtcishu", u' ', true},
                                           KeyCase{"Tbts_keeps_a_comma", "Tbts", u',', true},
                                           KeyCase{"Tbts_drops_enter", "Tbts", 13, false},
                                           KeyCase{"Tww_keeps_a_comma", "Tww", u',', true},
                                           KeyCase{"Textshang_keeps_a_point", "Textshang", u'.', true},
                                           KeyCase{"Textxia_drops_a_comma", "Textxia", u',', false},
                                           KeyCase{"Tjiangjin_keeps_a_letter", "Tjiangjin", u'a', true},
                                           KeyCase{"Txtkey_keeps_ctrl_v", "Txtkey", 22, true}),
                         testing::CaseName());

TEST(Valitext, EditableRefusesBackspaceAndCaseIsIgnored)
{
    SimApp t;
    // Backspace is not in the list of allowed characters, so the last argument alone decides: true
    // refuses it, false lets it through.
    EXPECT_EQ(Valitext(t.app, 8, u"0123456789", true), 0);
    EXPECT_EQ(Valitext(t.app, 8, u"0123456789", false), 8);
    // Case is ignored only for the comparison; the key returns as it was typed, not in the case of
    // the list.
    EXPECT_EQ(Valitext(t.app, u'b', u"ABC", false), u'b');
    EXPECT_EQ(Valitext(t.app, u'B', u"abc", false), u'B');
    // Four calls, one refusal, one beep.
    EXPECT_EQ(t.sim.sound.beeps.size(), 1u);
}

TEST(MessageBoxCentring, CentresOnTheMainWindowWithHalvesToEven)
{
    // (641 / 2 + 100 - 150) = 270.5 goes to 270; (332 / 2 + 100 - 75) = 191.
    const auto at = CentreOn({100, 100, 741, 432}, 300, 150);
    EXPECT_EQ(at.left, 270);
    EXPECT_EQ(at.top, 191);
    // The box keeps its size: 270 + 300 = 570 and 191 + 150 = 341.
    EXPECT_EQ(at.right, 570);
    EXPECT_EQ(at.bottom, 341);
    // The three halves together rule out other roundings: 50.5 to 50 excludes rounding halves up,
    // while 51.5 to 52 and 49.5 to 50 exclude cutting off the fraction.
    EXPECT_EQ(CentreOn({0, 0, 101, 100}, 0, 0).left, 50); // 50.5 -> 50
    EXPECT_EQ(CentreOn({0, 0, 103, 100}, 0, 0).left, 52); // 51.5 -> 52
    EXPECT_EQ(CentreOn({0, 0, 100, 100}, 1, 0).left, 50); // 49.5 -> 50
}

TEST(MessageBoxCentring, ManyTicksArmOneHookWhichTheNextBoxConsumes)
{
    SimApp t;
    EXPECT_FALSE(CentreMessageBoxProc(t.app, 300, 150)) << "nothing armed, the box stays put";
    for (int tick = 0; tick < 100; ++tick)
        ArmMessageBoxCentring(t.app);
    const auto first = CentreMessageBoxProc(t.app, 300, 150);
    ASSERT_TRUE(first);
    // The same corner as in the previous test, for a box of the same 300 by 150.
    EXPECT_EQ(first->left, 270);
    EXPECT_EQ(first->top, 191);
    EXPECT_FALSE(CentreMessageBoxProc(t.app, 300, 150)) << "one hook, consumed by the first box";
    ArmMessageBoxCentring(t.app);
    EXPECT_TRUE(CentreMessageBoxProc(t.app, 300, 150)) << "the next tick arms it again";
}

// Stores the full size at every change notice, so intermediate sizes show up and not just the
// final one.
class SizeRecorder : public window::ControlObserver
{
public:
    void controlChanged(window::Control& c) override
    {
        // The cast is unchecked, so this observer may be attached only to a WindowFrame.
        auto& w = static_cast<window::WindowFrame&>(c);
        sizes.emplace_back(w.widthTwips(), w.heightTwips());
    }
    std::vector<std::pair<int, int>> sizes;
};

TEST(WindowSizes, ArrowLabelsSetTheThreeSizes)
{
    SimApp t;
    WireChrome(t.app);
    SizeRecorder seen;
    // Attached after the wiring, so the list starts with the first click.
    t.form.window.setObserver(&seen);

    t.form.Label17.click();
    // The first entry still has the old width 15168 beside the new height 3050; the second has
    // both new values.
    EXPECT_EQ(seen.sizes, (std::vector<std::pair<int, int>>{{15168, 3050}, {9550, 3050}}))
        << "folding sets the height before the width";
    t.form.Label16.click();
    EXPECT_EQ(seen.sizes.back(), (std::pair{9580, 4970}));
    // Folding again brings the width to 9550, so the next check can tell an untouched width from
    // the 9580 that Label16 sets.
    t.form.Label17.click();
    t.form.Label33.click();
    EXPECT_EQ(seen.sizes.back(), (std::pair{9550, 7172})) << "the width stays";
    t.form.Label34.click();
    EXPECT_EQ(seen.sizes.back(), (std::pair{9580, 4970}));
    // The recorder is declared after the app and is destroyed before it, so the window must let go
    // of the pointer first.
    t.form.window.setObserver(nullptr);
}

TEST(LinkLabels, OpenTheirPagesInOrderAndOnlyWebAddresses)
{
    SimApp t;
    WireChrome(t.app);
    t.selectLottery(0);
    t.deploy.drawServiceWebUrl = u"https://draws.example:8443/";
    t.form.Label5.click();
    t.form.Label12.click();
    t.form.Label13.click();
    t.form.Label38.click();
    const std::vector<Text> expected{t.deploy.platformHomeUrl,
                                     t.form.platformPageUrl,
                                     t.deploy.infoPageUrl,
                                     t.deploy.signUpUrl,
                                     t.deploy.infoPageUrl,
                                     t.deploy.planSiteUrl,
                                     u"https://draws.example:8443/user/userinfo"};
    // Four clicks yield seven addresses, so a label may open several pages, and the order within a
    // click counts too. The base address ends in a slash, which must not be doubled in the last
    // entry.
    EXPECT_EQ(t.sim.shell.openedUrls, expected);

    t.sim.shell.openedUrls.clear();
    // The setting is read at the click, so changing it needs no new wiring. Neither a file address
    // nor a bare path may reach the shell.
    t.deploy.planSiteUrl = u"file:///etc/passwd";
    t.form.Label13.click();
    t.deploy.planSiteUrl = u"/usr/bin/xterm";
    t.form.Label13.click();
    EXPECT_TRUE(t.sim.shell.openedUrls.empty());
}

TEST(ClockLabel, EachDoubleClickStartsTwoHiddenCommandsWithSeparateArguments)
{
    SimApp t;
    WireChrome(t.app);
    t.form.Label24.click();
    EXPECT_TRUE(t.sim.shell.started.empty()) << "a single click does nothing";
    t.form.Label24.dblClick();
    t.form.Label24.dblClick();
    // Two commands for each of two double clicks; the assertion also guards the indexing below.
    ASSERT_EQ(t.sim.shell.started.size(), 4u);
    for (std::size_t i = 0; i < 4; i += 2) {
        EXPECT_EQ(t.sim.shell.started[i].program, u"/usr/bin/timedatectl");
        EXPECT_EQ(t.sim.shell.started[i].arguments, (std::vector<Text>{u"set-ntp", u"true"}));
        EXPECT_EQ(t.sim.shell.started[i + 1].program, u"/usr/bin/systemctl");
        EXPECT_EQ(t.sim.shell.started[i + 1].arguments,
                  (std::vector<Text>{u"try-restart", u"systemd-timesyncd.service"}));
    }
    for (const auto& s : t.sim.shell.started)
        EXPECT_EQ(s.show, platform::WindowShow::Hidden);
}

TEST(ClockLabel, StartsThePlatformsOwnTimeServiceCommands)
{
    SimApp t;
    WireChrome(t.app);
    // Replaced after the wiring, so the handler has to ask the shell for its commands at the
    // double click.
    t.sim.shell.timeCommands =
        std::vector<platform::ShellCommand>{{u"C:\\Windows\\system32\\net.exe", {u"start", u"w32time"}},
                                            {u"C:\\Windows\\system32\\w32tm.exe", {u"/resync"}}};
    t.form.Label24.dblClick();
    ASSERT_EQ(t.sim.shell.started.size(), 2u);
    EXPECT_EQ(t.sim.shell.started[0].program, u"C:\\Windows\\system32\\net.exe");
    EXPECT_EQ(t.sim.shell.started[0].arguments, (std::vector<Text>{u"start", u"w32time"}));
    EXPECT_EQ(t.sim.shell.started[1].program, u"C:\\Windows\\system32\\w32tm.exe");
    EXPECT_EQ(t.sim.shell.started[1].arguments, (std::vector<Text>{u"/resync"}));
}

TEST(HoverLabels, WiringGivesTheHandToTheHoverLabelsTheBackgroundAndTheSlotsOnly)
{
    SimApp t;
    window::Form1& f = t.form;
    std::vector<const window::Control*> hand{&f.window,  &f.Label5,  &f.Label12, &f.Label13,
                                             &f.Label24, &f.Label38, &f.Label39};
    f.Lb.forEach([&hand](window::Label& slot) { hand.push_back(&slot); });
    // Before the wiring no control has the hand, so any hand found later comes from WireChrome.
    f.forEachControl([](window::Control& c) { EXPECT_EQ(c.cursor(), window::Cursor::Default); });

    WireChrome(t.app);
    int hands = 0;
    f.forEachControl([&](window::Control& c) {
        // Controls are matched by address, which tells the slots of Lb apart.
        const bool listed = std::find(hand.begin(), hand.end(), &c) != hand.end();
        hands += c.cursor() == window::Cursor::Hand;
        EXPECT_EQ(c.cursor(), listed ? window::Cursor::Hand : window::Cursor::Default)
            << ToUtf8(c.name()) << "[" << c.index() << "]";
    });
    // Seven single controls and ten slots of Lb make 17. The count also catches a listed control
    // that the walk never visits, which the loop alone would miss.
    EXPECT_EQ(hands, 17) << "the window is among the controls";
    EXPECT_TRUE(f.handCursorLoaded);
}

} // namespace
} // namespace tessaly::chrome
