#pragma once
// The calibrated screen points of the betting page and the plan tool.

#include "base/text.h"
#include "window/form1.h"

#include <optional>

namespace tessaly::window {
struct App;
}

namespace tessaly::automation {

/// "x,y" in screen pixels (blanks around the text allowed); empty when unusable.
[[nodiscard]] std::optional<window::ScreenPoint> ParseScreenPoint(TextView text);

/// The point of number button i (0 .. 9 or 11) in the row chosen in Combo1; empty when unusable.
[[nodiscard]] std::optional<window::ScreenPoint> ResolveNumberPoint(const window::Form1& form, int index);
/// The same in row `row` (0 is 万位 .. 4 个位), whatever Combo1 shows; empty for another row.
[[nodiscard]] std::optional<window::ScreenPoint> ResolveNumberPointInRow(const window::Form1& form, int index,
                                                                         int row);

} // namespace tessaly::automation
