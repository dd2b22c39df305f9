#pragma once

#include "base/text.h"

#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::program {

/// The load of Form1: brings every piece of window state to a working value before any
/// timer fires. Returns false when this copy must close (another copy runs).
bool Form_Load(window::App& app);

/// Connects every control event to its handler. The timers are not running yet.
void WireForm(window::App& app);

/// Puts what the start-up found wrong outside the window (a problem of zephrin.ini, a refused
/// setting) into the records box, where the user reads the program's other notices; the first
/// notice ends up on top. A program started without a console has no other place to show them.
void ShowStartupNotices(window::App& app, const std::vector<Text>& notices);

/// Hands the three timers to the event loop; called once the load returned, so that no box of
/// the start-up (whose own loop runs the window's timers) can run a tick of them.
void StartTimers(window::App& app);

} // namespace tessaly::program
