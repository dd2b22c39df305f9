#pragma once
// The window's small behaviours for the user: sizes, links, key filter, centred messages.

#include "base/text.h"
#include "platform/windowing.h"

#include <optional>
#include <vector>

namespace tessaly::window {
struct App;
class Control;
class TextBox;
class Form1;
} // namespace tessaly::window

namespace tessaly::chrome {

/// The key filter: the character to keep, or 0 (after a beep) to drop it.
char16_t Valitext(window::App& app, char16_t keyIn, TextView validateString, bool editable);
/// The gate of a text inserted as a whole (paste, drop, input method): accepted when every
/// character passes the box's key filter; a line break never enters a single-line box or a
/// filtered one. A refused text beeps like a refused key.
bool AcceptInsertion(window::App& app, const window::TextBox& box, TextView text);
/// Arms the centring of the next message box on the main window, unless armed already.
void ArmMessageBoxCentring(window::App& app);
/// Puts the main window into the topmost band.
void MakeTopmost(window::App& app);

/// Where a box of `boxWidth` × `boxHeight` goes so that it is centred on `main`: its top left
/// corner, each coordinate rounded to the nearest integer and an exact half to the even one.
platform::ScreenRect CentreOn(const platform::ScreenRect& main, int boxWidth, int boxHeight);

/// The centring hook, seen from the dialogs: called when a box of the window's thread is about
/// to become active. When a hook is armed it consumes it and gives the box's new top left
/// corner; otherwise nothing, and the box opens where the toolkit puts it.
std::optional<platform::ScreenRect> CentreMessageBoxProc(window::App& app, int boxWidth, int boxHeight);

/// The controls over which the pointer becomes the hand cursor (the hover labels, the bare
/// background of the window, and the kill-number slots, which share the cursor). WireChrome
/// gives them the hand.
std::vector<window::Control*> HandCursorControls(window::Form1& form);

/// The window sizes of the arrow labels, in twips.
void Label16_Click(window::App& app);
void Label17_Click(window::App& app);
void Label33_Click(window::App& app);
void Label34_Click(window::App& app);

/// The link labels.
void Label5_Click(window::App& app);
void Label12_Click(window::App& app);
void Label13_Click(window::App& app);
void Label38_Click(window::App& app);
/// Clock resynchronisation through the system's time service.
void Label24_DblClick(window::App& app);

/// The designed height of Frame3 in twips; unfolding the window makes room for it.
inline constexpr int kFrame3HeightTwips = 2172;

void WireChrome(window::App& app);

} // namespace tessaly::chrome
