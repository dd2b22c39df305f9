#pragma once
// Operator safety in run control: the stops of the safety rules, the stop hot key outside a
// bet entry, and the bet trigger's one bet per issue.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

/// A safety rule stopped the run: the stop procedure of the stop button, and the reason on top
/// of the records box with the date and time.
void SafetyStop(window::App& app, TextView reason);
/// The stop hot key, pressed while no entry runs: stops automatic mode as Cmdstop does.
void StopHotkey_Pressed(window::App& app);
/// After an entry was stopped part-way, before the next start or manual entry: a box asks the
/// user to clear the page's selected digits and returns once they click OK.
void ConfirmPageCleared(window::App& app);
/// The bet trigger's entry, for the issue now running: nothing when the journal already holds a
/// bet of this lottery for it; a safety stop ends the run.
void EnterBetOnce(window::App& app);
/// The manual entry (cmdtest): the user asks for one more bet, so the journal only records it;
/// a safety stop ends the run as above.
void EnterBetByHand(window::App& app);

} // namespace tessaly::cycle
