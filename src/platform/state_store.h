#pragma once
// The user's state folder ($XDG_STATE_HOME/zephrin, %LOCALAPPDATA%\Zephrin on Windows): files
// that the program keeps for itself across runs, such as the bet journal.

#include "base/text.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tessaly::platform {

class StateStore
{
public:
    virtual ~StateStore() = default;
    /// Where the files live, for messages; empty when the platform has no such folder.
    virtual Text location() = 0;
    /// True when the file `name` of the folder exists (readable or not).
    virtual bool exists(const Text& name) = 0;
    /// The whole file `name` of the folder; none when missing, unreadable or larger than `maxBytes`.
    virtual std::optional<std::string> read(const Text& name, std::size_t maxBytes) = 0;
    /// Appends `bytes` to the file `name` (creating folder and file, owner-only) and returns only
    /// once they are on the disk (flushed and synced). False when any of it failed.
    virtual bool appendDurably(const Text& name, const std::string& bytes) = 0;
    /// Makes `bytes` the whole file `name` (creating folder and file, owner-only): they go to a
    /// temporary file of the folder, synced, which is renamed over the old file. Returns once the
    /// rename is on the disk; a write cut off at any point leaves the old file or the new one
    /// whole, never a part. False when any of it failed (the old file then stands).
    virtual bool replaceDurably(const Text& name, const std::string& bytes) = 0;
};

/// A platform without a state folder: nothing can be kept, so every append and replace fails.
class NoStateStore final : public StateStore
{
public:
    Text location() override { return {}; }
    bool exists(const Text&) override { return false; }
    std::optional<std::string> read(const Text&, std::size_t) override { return std::nullopt; }
    bool appendDurably(const Text&, const std::string&) override { return false; }
    bool replaceDurably(const Text&, const std::string&) override { return false; }
    static StateStore& Instance()
    {
        static NoStateStore none;
        return none;
    }
};

} // namespace tessaly::platform
