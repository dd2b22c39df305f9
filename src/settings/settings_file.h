#pragma once
// The per-lottery settings files and the stored access key.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::settings {

/// Fills the coordinate boxes, the stake sequence and the digit count from the lottery's file.
void LoadSettings(window::App& app, const Text& fileName);
/// The Click of CmdSave: saves the lottery's file and the access key.
void CmdSave_Click(window::App& app);
/// The stored access key, or an empty text.
Text GetStoredAccessKey(window::App& app);

void WireSettings(window::App& app);

} // namespace tessaly::settings
