#pragma once
// The start of Zephrin on any desktop: what a desktop's main hands over once it has built its
// platform's services, and the start-up they share from there.

#include "base/text.h"

#include <functional>
#include <string_view>
#include <vector>

namespace tessaly::window {
struct App;
struct Deployment;
} // namespace tessaly::window

namespace tessaly::program {

/// What a desktop brings to the start besides its services.
struct Desktop
{
    /// What its main found wrong outside the window (zephrin.ini, the trace file, a service the
    /// desktop lacks). Told on standard error as found (Notice) and put on top of the records box
    /// after the load: a program started from a menu or from Explorer shows no console.
    std::vector<Text> notices;
    /// Why the stop hot key does not work; empty when it does.
    Text stopKeyProblem;
    /// The build's version, shown where the program names itself.
    Text version;
    /// Connects the desktop's 回测 window to its button once the window is wired, before the
    /// load. A desktop without one leaves it empty, and the button is hidden.
    std::function<void()> wireBacktest;
};

/// A desktop of this version, with the problems of its zephrin.ini and of the trace file it names
/// (`traceProblem`, empty when none) as its first notices.
[[nodiscard]] Desktop DesktopFor(const window::Deployment& deploy, TextView traceProblem, Text version);

/// Tells `notice` on standard error and keeps it for the records box.
void Notice(Desktop& desktop, Text notice);
void Notice(Desktop& desktop, std::string_view notice);

/// The shared tail of both mains: wires the window, runs its load, shows the start-up's notices,
/// starts the timers, tells a stop key that does not work and names the version. False when this
/// copy closes at the end of its load (another copy runs); the main then ends.
[[nodiscard]] bool Start(window::App& app, const Desktop& desktop);

} // namespace tessaly::program
