// A user's edit of a text box, as both views hand it over: the text after the edit and the
// caret. What the edit inserted (and only that) passes the box's gate; a refused edit leaves the
// box as it was, fires no Change and keeps the caret; a taken one puts the caret where the user
// typed unless a Change handler moved it or rewrote the text.
#include "base/text.h"
#include "window/controls.h"

#include <gtest/gtest.h>
#include <optional>

namespace tessaly::window {
namespace {

TEST(TextBoxEdit, OnlyWhatTheEditInsertedPassesTheGate)
{
    const struct
    {
        const char16_t* before;
        const char16_t* edited;
        int caret;
        std::optional<Text> gateSees; ///< none: the gate is not asked
        bool digitsOnly;              ///< the gate refuses anything but digits
        bool taken;
    } cases[] = {
        {u"1234", u"12534", 3, u"5", true, true},       // typed in the middle
        {u"1234", u"12x34", 3, u"x", true, false},      // refused: a letter in a digits box
        {u"1234", u"124", 2, std::nullopt, true, true}, // a deletion inserts nothing
        {u"1234", u"19994", 4, u"999", true, true},     // a selection replaced by a paste
        {u"1234", u"1x4", 2, u"x", true, false},        // ... refused as a whole
        {u"11", u"111", 3, u"1", true, true},           // a repeated character counts once
        {u"", u"42", 2, u"42", true, true},             // into an empty box
        {u"ab", u"a\r\nb", 3, u"\r\n", false, false},   // no line break into a single line
        {u"ab", u"a b", 2, u" ", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.edited));
        TextBox box(u"Text1");
        box.setText(c.before);
        box.setSelStart(1);
        std::optional<Text> seen;
        if (c.digitsOnly) {
            box.onInsert = [&seen](TextView text) {
                seen = Text(text);
                return text.find_first_not_of(u"0123456789") == TextView::npos;
            };
        }
        int changes = 0;
        box.onChange = [&changes] { ++changes; };

        EXPECT_EQ(box.takeEdit(c.edited, c.caret), c.taken);
        if (c.digitsOnly) {
            EXPECT_EQ(seen, c.gateSees);
        }
        EXPECT_EQ(box.text(), c.taken ? Text(c.edited) : Text(c.before));
        EXPECT_EQ(changes, c.taken ? 1 : 0);
        EXPECT_EQ(box.selStart(), c.taken ? c.caret : 1);
    }
}

TEST(TextBoxEdit, AChangeHandlerThatRewritesTheTextKeepsItsCaret)
{
    TextBox box(u"Text1");
    box.setText(u"ab");
    // The handler writes the text anew (upper case), which puts the caret at its start.
    box.onChange = [&box] { box.setText(u"ABC"); };
    EXPECT_TRUE(box.takeEdit(u"abc", 3));
    EXPECT_EQ(box.text(), u"ABC");
    EXPECT_EQ(box.selStart(), 0);

    // One that moves the caret itself keeps it there.
    TextBox moved(u"Text2");
    moved.onChange = [&moved] { moved.setSelStart(1); };
    EXPECT_TRUE(moved.takeEdit(u"xyz", 3));
    EXPECT_EQ(moved.selStart(), 1);
}

} // namespace
} // namespace tessaly::window
