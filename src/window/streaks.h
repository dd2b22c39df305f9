#pragma once

#include "base/text.h"

namespace tessaly::window {

/// The largest n in 0 .. 100 such that `label` followed by n written with at least two digits
/// occurs in `records` (the text of Text2), as decimal text; "0" when none does.
Text FindMaxStreak(TextView records, TextView label);

} // namespace tessaly::window
