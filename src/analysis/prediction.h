#pragma once
// The panel refresh, the number set and the random choice of the bet digits.

#include "base/text.h"
#include "window/controls.h"

#include <cstdint>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::analysis {

/// The panel refresh (the Change of Rdaxiao).
void Rdaxiao_Change(window::App& app);

/// `count` different digits of the number set, ascending, each followed by one blank.
Text PickBetDigits(window::App& app, std::int16_t count);

/// The digits sorted ascending, as many as given ("3058" gives "0358").
Text SortDigits(TextView digits);
/// The text without repeated digits, first occurrences kept in order ("5153" gives "513").
Text DistinctDigits(TextView digits);

/// Colours and bolds every occurrence of `find` in the box, letting pending events run after
/// each one; the selection stays on the last occurrence.
void HighlightText(window::App& app, window::RichTextBox& box, TextView find, window::Rgb color, bool bold);

/// Fills slotColours with the cold-to-hot colour table.
void InitSlotColours(window::Form1& form);

} // namespace tessaly::analysis
