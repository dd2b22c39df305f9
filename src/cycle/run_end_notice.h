#pragma once
// Telling the user that automatic mode ended by itself: a desktop notification with the reason,
// the profit and the time, and the beep, for a user who is not watching the window. Off when
// zephrin.ini says notify=0.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

/// The notification's title.
inline constexpr TextView kRunEndedTitle = u"Zephrin 自动投注";

/// Sends the notice: `reason` first, then the running profit and the local date and time.
/// Called when a stop rule, an emergency stop or a failure ends automatic mode.
void NotifyRunEnded(window::App& app, TextView reason);

/// The body of that notice ("达到上限已停止投注\n盈利：12.3400\n2024/3/15 12:01:11").
Text RunEndedBody(window::App& app, TextView reason);

} // namespace tessaly::cycle
