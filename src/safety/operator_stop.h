#pragma once
// The emergency stop of a bet entry: the stop hot key and the fail-safe corner of the screen.
// A bet entry asks before every click or key whether it may go on, and waits only in waits
// that the hot key cuts short.

#include "base/text.h"
#include "platform/input.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::safety {

inline constexpr TextView kStopHotkeyReason = u" 紧急停止键,已停止自动投注 ";
inline constexpr TextView kStopCornerReason = u" 指针在屏幕左上角,已紧急停止自动投注 ";

/// The fail-safe corner: the screen's top-left 4 x 4 pixels.
bool InStopCorner(const platform::PointerPosition& pointer);

/// Why the entry must stop before its next click or key (the hot key was pressed, or the
/// pointer lies in the corner); empty to go on. A hot-key request is taken by this call.
Text StopBeforeStep(window::App& app);

/// One wait of the entry: like the plain wait, but the hot key ends it at once. The reason to
/// stop, or empty when the whole wait passed and the entry may go on.
Text EntryWait(window::App& app, int ms);

} // namespace tessaly::safety
