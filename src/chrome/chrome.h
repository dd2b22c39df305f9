#pragma once
// The window's small behaviours for the user: sizes, links, key filter, centred messages.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::chrome {

/// The key filter: the character to keep, or 0 (after a beep) to drop it.
char16_t Valitext(window::App& app, char16_t keyIn, TextView validateString, bool editable);
/// Arms the centring of the next message box on the main window, unless armed already.
void ArmMessageBoxCentring(window::App& app);
/// Puts the main window into the topmost band.
void MakeTopmost(window::App& app);

void WireChrome(window::App& app);

} // namespace tessaly::chrome
