#pragma once
// The per-lottery settings files and the stored access key.
//
// A settings file holds 19 lines, each the text of one control exactly as it stood and each
// ended by CR LF, in this order: Tww(0) .. Tww(9), Tbt, Tok, Twj, Tbts, Text6, Tww(10),
// Tww(11), Texcha, Twj1. The files live beside the program when that folder is writable
// (as they always did), otherwise in the per-user configuration folder; loading uses the
// same rule, so a save is always found again.

#include "base/text.h"

#include <optional>

namespace tessaly::window {
struct App;
}

namespace tessaly::settings {

/// Fills the coordinate boxes, the stake sequence and the digit count from the lottery's file.
void LoadSettings(window::App& app, const Text& fileName);
/// The Click of CmdSave: saves the lottery's file and the access key.
void CmdSave_Click(window::App& app);
/// The stored access key, or an empty text.
[[nodiscard]] Text GetStoredAccessKey(window::App& app);

/// The folder the settings files live in (see above).
[[nodiscard]] Text SettingsDir(window::App& app);
/// True when a file or folder of that name exists.
[[nodiscard]] bool GetFileExists(window::App& app, const Text& path);
/// Writes the text followed by CR LF, replacing the file atomically: an interrupted save
/// leaves the old file whole. False when the file could not be written.
[[nodiscard]] bool WriteTextFile(window::App& app, const Text& text, const Text& path);
/// The whole file as text; empty when it cannot be read, is larger than a settings file can
/// sensibly be, or is not text (a NUL byte or invalid UTF-8).
[[nodiscard]] std::optional<Text> ReadTextFile(window::App& app, const Text& path);

void WireSettings(window::App& app);

} // namespace tessaly::settings
