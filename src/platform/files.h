#pragma once
// Whole-file access. Paths are texts; the adapter converts them at the edge.

#include "base/text.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tessaly::platform {

class Files
{
public:
    virtual ~Files() = default;
    /// The folder that holds the program, without a trailing separator.
    virtual Text programDir() = 0;
    /// The per-user configuration folder of the program ($XDG_CONFIG_HOME/zephrin).
    virtual Text userConfigDir() = 0;
    /// The system-wide configuration folder (/etc/zephrin).
    virtual Text systemConfigDir() = 0;
    /// Joins a folder and a file name with the platform's separator.
    virtual Text join(const Text& dir, const Text& name) = 0;
    /// True when a file or folder of that name exists.
    virtual bool exists(const Text& path) = 0;
    /// True when files can be created in the folder.
    virtual bool isWritableDir(const Text& dir) = 0;
    /// The whole file as bytes; empty when it cannot be read or is larger than `maxBytes`.
    virtual std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) = 0;
    /// Replaces the file atomically: a temporary file in the same folder is written, flushed
    /// and renamed over the old one, so an interrupted save leaves the old file whole. The
    /// folder is created when missing. False when anything failed (the old file then stands).
    virtual bool replaceAtomically(const Text& path, const std::string& bytes) = 0;
};

} // namespace tessaly::platform
