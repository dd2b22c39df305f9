#pragma once

#include "base/text.h"

#include <cstdint>
#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::program {

/// The window as the start-up sets it up from its own defaults, before the first draw: the
/// light, the size, the money unit 厘, the bet positions with 万位 selected, the lotteries with
/// `lottery` selected (its game switch loads that lottery's settings file), self-select mode,
/// the alarm stop ticked, every slot of the kill panel open with its colours, the self-select
/// set and the stake box's figures. Form_Load runs it, and zephrin-backtest builds its window
/// with it, so that a replay starts from the window of a freshly started program.
void SetUpFreshWindow(window::App& app, std::int16_t lottery = 0);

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
