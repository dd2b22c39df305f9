#pragma once
// Files that grow by appending, in the user's data folder: the ledger's daily files. A row is
// appended and flushed to the disk before the call returns, so a crash loses at most the row
// being written; the reader repairs a torn last line with truncate().

#include "base/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaly::platform {

class DataFiles
{
public:
    virtual ~DataFiles() = default;
    /// The program's per-user data folder ($XDG_DATA_HOME/zephrin, %APPDATA%\Zephrin), without
    /// a trailing separator; empty when the platform has none.
    virtual Text dataDir() = 0;
    /// Joins a folder and a file name with the platform's separator.
    virtual Text join(const Text& dir, const Text& name) = 0;
    /// The whole file as bytes; empty when it is missing, unreadable or larger than `maxBytes`.
    virtual std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) = 0;
    /// The last `count` bytes of the file (all of it when shorter); empty when it is missing or
    /// unreadable.
    virtual std::optional<std::string> readTail(const Text& path, std::size_t count) = 0;
    /// Cuts the file to its first `size` bytes; false when that failed.
    virtual bool truncate(const Text& path, std::uint64_t size) = 0;
    /// Appends the bytes at the end (creating the file and its folders when missing) and flushes
    /// them to the disk; false when anything failed.
    virtual bool append(const Text& path, const std::string& bytes) = 0;
    /// Replaces the file atomically (a file the user chose, such as an export); false on failure.
    virtual bool replaceAtomically(const Text& path, const std::string& bytes) = 0;
};

/// A platform without a data folder: nothing is kept.
class NoDataFiles final : public DataFiles
{
public:
    Text dataDir() override { return {}; }
    Text join(const Text& dir, const Text& name) override { return dir + u"/" + name; }
    std::optional<std::string> readAll(const Text&, std::size_t) override { return std::nullopt; }
    std::optional<std::string> readTail(const Text&, std::size_t) override { return std::nullopt; }
    bool truncate(const Text&, std::uint64_t) override { return false; }
    bool append(const Text&, const std::string&) override { return false; }
    bool replaceAtomically(const Text&, const std::string&) override { return false; }
    static DataFiles& Instance()
    {
        static NoDataFiles none;
        return none;
    }
};

} // namespace tessaly::platform
