// The stop hot key's chord as zephrin.ini writes it, read the same for every desktop: the
// modifiers in any letter case and under both their names, the key's name as written (each
// desktop knows its own key names), and none for a chord with an unknown modifier or no key.
#include "platform/stop_chord.h"

#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

TEST(StopChord, ModifiersAndTheKeyAreReadFromTheWrittenChord)
{
    const struct
    {
        const char* text;
        std::optional<StopChord> chord;
    } cases[] = {
        {"Ctrl+Alt+Pause", StopChord{kStopCtrl | kStopAlt, "Pause"}},
        {"ctrl+ALT+Pause", StopChord{kStopCtrl | kStopAlt, "Pause"}},
        {"Control+Shift+F12", StopChord{kStopCtrl | kStopShift, "F12"}},
        {"Super+Scroll_Lock", StopChord{kStopSuper, "Scroll_Lock"}},
        {"Win+Alt+q", StopChord{kStopSuper | kStopAlt, "q"}},
        {"Ctrl+Ctrl+Escape", StopChord{kStopCtrl, "Escape"}},
        {"F24", StopChord{0, "F24"}},
        // The key is the desktop's to know: a name no desktop has is still read as written.
        {"Ctrl+Alt+NoSuchKey", StopChord{kStopCtrl | kStopAlt, "NoSuchKey"}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl++", std::nullopt},
        {"+Pause", std::nullopt},
        {"Hyper+Pause", std::nullopt},
        {"Ctrl+Meta+Pause", std::nullopt},
        {" Ctrl+Pause", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseStopChord(c.text), c.chord) << '"' << c.text << '"';
}

} // namespace
} // namespace tessaly::platform
