#pragma once
// The stop hot key's chord as zephrin.ini writes it (stopHotkey=Ctrl+Alt+Pause): modifiers and
// one key joined by '+'. The chord is read here once; each desktop maps the modifiers and the
// key's name to its own codes, and says in the same words why it cannot have the chord.

#include <optional>
#include <string>

namespace tessaly::platform {

/// The modifiers of a chord, one bit each.
enum StopModifier : unsigned int
{
    kStopCtrl = 1,
    kStopAlt = 2,
    kStopShift = 4,
    kStopSuper = 8,
};

struct StopChord
{
    unsigned int modifiers = 0; ///< StopModifier bits
    std::string key;            ///< the key's name as written: Pause, F12, Scroll_Lock, q ...
    friend bool operator==(const StopChord&, const StopChord&) = default;
};

/// The modifiers are Ctrl (or Control), Alt, Shift and Super (or Win), in any letter case; the
/// last part is the key. None when a modifier is unknown or no key is named; whether the key
/// exists is the desktop's to say.
std::optional<StopChord> ParseStopChord(const std::string& text);

/// The user's words (UTF-8) for a chord that names no key the desktop knows.
std::string StopChordUnknown(const std::string& text);
/// The user's words for a chord another program holds already.
std::string StopChordTaken(const std::string& text);

} // namespace tessaly::platform
