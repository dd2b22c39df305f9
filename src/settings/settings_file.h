#pragma once
// The per-lottery settings files and the stored access key.
//
// A settings file holds 19 lines, each the text of one control exactly as it stood and each
// ended by CR LF, in this order: Tww(0) .. Tww(9), Tbt, Tok, Twj, Tbts, Text6, Tww(10),
// Tww(11), Texcha, Twj1. A save writes beside the program when that folder is writable (as
// it always did: a build tree, a portable folder), otherwise, and always for an installed
// program (under /usr or in the installed bindir), in the per-user configuration folder. A load reads the
// file where a save would write it when there is one, else the file in the other of the two folders: a file
// prepared beside a read-only program is read until the user's first save, and a save is always found again.

#include "base/text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
/// Start-up: puts the stored key into Txtkey. A keyring that does not answer in time is told
/// to the user once, and saves leave its key alone until the user types one.
void RestoreAccessKey(window::App& app);

/// The folder a save writes to (see above).
[[nodiscard]] Text SettingsDir(window::App& app);
/// The file a load reads (see above); nullopt when neither folder holds one.
[[nodiscard]] std::optional<Text> FindSettingsFile(window::App& app, const Text& fileName);
/// True when a file or folder of that name exists.
[[nodiscard]] bool GetFileExists(window::App& app, const Text& path);
/// Writes the text followed by CR LF, replacing the file atomically: an interrupted save
/// leaves the old file whole. False when the file could not be written.
[[nodiscard]] bool WriteTextFile(window::App& app, const Text& text, const Text& path);
/// The whole file as text, without a leading byte-order mark; empty when it cannot be read, is
/// larger than a settings file can sensibly be, or is not text (a NUL byte or invalid UTF-8).
[[nodiscard]] std::optional<Text> ReadTextFile(window::App& app, const Text& path);

/// Far above 19 lines of coordinates and a stake sequence, far below anything that could hurt.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
/// A file's bytes as text, without a leading byte-order mark; none when they are no text (a NUL
/// byte or invalid UTF-8).
[[nodiscard]] std::optional<Text> SettingsFileText(const std::string& bytes);
/// The lines of a settings file's text: each ended by CR LF or, edited so, by a bare LF; the
/// empty piece after the last line ending is no line. A shorter file has fewer lines.
[[nodiscard]] std::vector<Text> SettingsFileLines(TextView text);

void WireSettings(window::App& app);

} // namespace tessaly::settings
