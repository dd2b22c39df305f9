#pragma once

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::analysis {

/// Shows the latest digit at the chosen position in Label31 and Label32 (Check4 ticked), or clears it.
void UpdateDynamicDigit(window::App& app);
/// Takes the dynamic digit out of the number set (at the draw fetch).
void ExcludeDynamicDigit(window::App& app);
/// Puts it back, unless it is the smallest killed digit tracked on the panel (at "0:25").
void RestoreDynamicDigit(window::App& app);

void Check4_Click(window::App& app);
void Option1_Click(window::App& app, int index);
/// "F": Text1 becomes the digits it leaves out, Text6 their count.
void Label37_DblClick(window::App& app);
/// The hidden edit button of the number set.
void Cmdxiugai_Click(window::App& app);
/// The answer of the edit box as a number set: its digits sorted, each once. Empty when the
/// answer holds anything but digits and blanks around them, or fewer different digits than
/// `minDistinct` (at least one).
[[nodiscard]] Text AcceptNumberSet(TextView answer, int minDistinct);
/// The digits 0 .. 9 that do not occur in the text, ascending, separated by single blanks.
[[nodiscard]] Text ComplementDigits(TextView text);

} // namespace tessaly::analysis
