#pragma once
// The draw history in Ttj: one line per draw, newest first, each ended by CR LF.

#include "base/text.h"

#include <cstdint>

namespace tessaly::window {
struct App;
}

namespace tessaly::drawdata {

/// "0123 30915 3 0 9 1 5" for the issue `back` periods before the latest, or the error text.
[[nodiscard]] Text FetchHistoryLine(window::App& app, std::int16_t back);

/// The history line of a draw: the issue's period number (its last four characters), a blank,
/// the digits together, then each digit after a blank ("0123 30915 3 0 9 1 5").
[[nodiscard]] Text HistoryLine(TextView issue, TextView digits);

/// The rebuild of the whole history (the Click of Ctj).
void Ctj_Click(window::App& app);

/// The distinct digits of the text, ascending, without separators; `text` is replaced by it too.
Text qucong(Text& text);

/// The number of CR LF pairs plus one.
[[nodiscard]] int Hangshu(TextView text);

} // namespace tessaly::drawdata
