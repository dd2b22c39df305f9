#pragma once

namespace tessaly::window {
struct App;
}

namespace tessaly::program {

/// The load of Form1: brings every piece of window state to a working value before any
/// timer fires. Returns false when this copy must close (another copy runs).
bool Form_Load(window::App& app);

/// Connects every control event to its handler and hands the timers to the event loop.
void WireForm(window::App& app);

} // namespace tessaly::program
