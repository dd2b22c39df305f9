#pragma once
// Files on the local disk (POSIX). Saves are atomic: a temporary file in the same folder is
// written, flushed to the disk and renamed over the old one.

#include "platform/files.h"

#include <functional>

namespace tessaly::platform::fs {

class DiskFiles final : public Files
{
public:
    /// `programDir` is the folder that holds the program.
    explicit DiskFiles(Text programDir);

    Text programDir() override { return programDir_; }
    Text userConfigDir() override;
    Text systemConfigDir() override { return u"/etc/zephrin"; }
    Text join(const Text& dir, const Text& name) override;
    bool exists(const Text& path) override;
    bool isWritableDir(const Text& dir) override;
    std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) override;
    bool replaceAtomically(const Text& path, const std::string& bytes) override;

    /// Test hook: runs after the temporary file is complete and before the rename; returning
    /// false abandons the save there, as a crash at that moment would.
    std::function<bool(const std::string& tempPath)> beforeRename;

private:
    Text programDir_;
};

} // namespace tessaly::platform::fs
