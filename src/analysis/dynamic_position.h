#pragma once

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::analysis {

void UpdateDynamicDigit(window::App& app);
void ExcludeDynamicDigit(window::App& app);
void RestoreDynamicDigit(window::App& app);
/// The digits 0 .. 9 that do not occur in the text, ascending, separated by single blanks.
Text ComplementDigits(TextView text);

} // namespace tessaly::analysis
