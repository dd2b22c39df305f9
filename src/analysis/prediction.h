#pragma once
// The panel refresh, the number set and the random choice of the bet digits.

#include "base/text.h"
#include "window/controls.h"

#include <cstddef>
#include <cstdint>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::analysis {

/// The panel refresh (the Change of Rdaxiao).
void Rdaxiao_Change(window::App& app);

/// The mode switch (the Click of Check2): self-select or machine-select, then a statistics pass.
void Check2_Click(window::App& app);

/// `count` different digits of the number set, ascending, each followed by one blank. Gives
/// fewer when the set holds fewer different digits (none for an empty set or a count <= 0).
[[nodiscard]] Text PickBetDigits(window::App& app, std::int16_t count);
/// Text1 = PickBetDigits(Text6). False, and Text1 untouched, when Text6 is no whole number.
bool RedrawBetDigits(window::App& app);

/// The mode colour of a slot: its own colour in machine-select mode, colour 5 in self-select.
window::Rgb SlotModeColour(const window::Form1& form, std::size_t slot);
/// The captions of the active slots, slot 0 first.
[[nodiscard]] Text ActiveSlotDigits(const window::Form1& form);

/// The digits sorted ascending, as many as given ("3058" gives "0358").
[[nodiscard]] Text SortDigits(TextView digits);
/// The text without repeated digits, first occurrences kept in order ("5153" gives "513").
[[nodiscard]] Text DistinctDigits(TextView digits);

/// Colours and bolds every occurrence of `find` in the box, letting pending events run after
/// each one; the selection stays on the last occurrence.
void HighlightText(window::App& app, window::RichTextBox& box, TextView find, window::Rgb color, bool bold);

/// Fills slotColours with the cold-to-hot colour table.
void InitSlotColours(window::Form1& form);

/// Clicking Label3 draws new bet digits at once.
void Label3_Click(window::App& app);
/// Double-clicking Label25 shows "0"; fetchCount itself goes on.
void Label25_DblClick(window::App& app);
/// "清屏行数:" and "Cls" empty the records box.
void Label36_Click(window::App& app);
void Label39_Click(window::App& app);

} // namespace tessaly::analysis
