#pragma once
// The one way this subsystem touches the pointer: store the point in cursorPos, move there,
// press the left button. Shared by the bet entry and the plan copy.

#include "window/form1.h"

#include <optional>

namespace tessaly::window {
struct App;
}

namespace tessaly::automation::detail {

/// Stores `point` in cursorPos, moves the pointer there and clicks `clicks` times in a row (two
/// make a double click). No point: nothing moves, nothing is pressed, cursorPos keeps its value.
void ClickAt(window::App& app, const std::optional<window::ScreenPoint>& point, int clicks = 1);

/// A point of the program's own clicks beside the bet (the free point, the plan tool and its
/// front point): none when it lies in the fail-safe corner. Such a point was never calibrated
/// (the boxes start at "0,0"), and a click there would park the pointer where the next entry
/// takes it for the user's emergency stop.
[[nodiscard]] std::optional<window::ScreenPoint>
OwnClickPoint(const std::optional<window::ScreenPoint>& point);

} // namespace tessaly::automation::detail
