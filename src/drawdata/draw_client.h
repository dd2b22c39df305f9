#pragma once
// The client of the draw-results service: the latest draw's document, read by position.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::drawdata {

/// Shown instead of a draw line when a download brought no usable document.
inline constexpr TextView kFetchErrorText = u"数据更新错误或其它问题!请检查key值.";

/// The body of the response to a GET of `url`; empty when the address cannot be opened.
Text DownloadText(window::App& app, const Text& url);

/// The display line of the latest drawn issue ("20240315-0123 02:03:00 30915"), or the error
/// text. Updates accessKey, fetchFailed, latestDigits and latestCode.
Text FetchLatestDraw(window::App& app);

/// Wires the draw-data handlers (Label2's double click, Timer2, Ctj, Combo2).
void WireDrawData(window::App& app);

} // namespace tessaly::drawdata
