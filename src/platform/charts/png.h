#pragma once
// The charts as PNG files, for the command line: no window and no display needed. Where the
// process has no application object yet, one is made on Qt's offscreen platform (unless
// QT_QPA_PLATFORM names another) and kept for the rest of the process.

#include "platform/charts/chart_data.h"

#include <string>

namespace tessaly::platform::charts {

/// Renders the `kind` chart of `data` at `width` × `height` pixels into `path` (written whole or
/// not at all). Returns an empty text, or what went wrong.
[[nodiscard]] std::string WritePng(ChartKind kind, const ChartData& data, const std::string& path, int width,
                                   int height);

} // namespace tessaly::platform::charts
