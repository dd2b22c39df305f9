#pragma once

namespace tessaly::window {
struct App;
}

namespace tessaly::program {

/// The load of Form1: brings every piece of window state to a working value before any
/// timer fires. Returns false when this copy must close (another copy runs).
bool Form_Load(window::App& app);

/// Connects every control event to its handler. The timers are not running yet.
void WireForm(window::App& app);

/// Hands the three timers to the event loop; called once the load returned, so that no box of
/// the start-up (whose own loop runs the window's timers) can run a tick of them.
void StartTimers(window::App& app);

} // namespace tessaly::program
