#pragma once
// Operator safety in the assembled program: the stop hot key's handler, the window guard's
// record at every save, the dry run's default, and the bet journal read back at start-up.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::program {

/// After the subsystems wired their controls: chains the guard's record onto CmdSave's Click
/// and hands the hot key's presses to run control.
void WireSafety(window::App& app);
/// At the end of the start-up: ticks 演练 when zephrin.ini says dryRun=1, and puts back a bet
/// from the journal that was entered but not yet settled before the program last ended.
void RestoreSafetyState(window::App& app);
/// A safety feature the platform could not set up (a stop hot key it cannot read or another
/// program holds): the reason on top of the records box, where the stop reasons show.
void TellSafetyUnavailable(window::App& app, TextView reason);

} // namespace tessaly::program
