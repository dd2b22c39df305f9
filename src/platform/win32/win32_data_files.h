#pragma once
// The ledger's growing files on Windows, in %APPDATA%\Zephrin: an append opens the file for
// appending only (FILE_APPEND_DATA, so every write lands at the end whoever else writes) and is
// flushed to the disk (FlushFileBuffers) before it returns. The folder is the user's own profile,
// which other users cannot read. Paths are wide throughout.

#include "platform/data_files.h"
#include "platform/win32/win32_files.h"

namespace tessaly::platform::win32 {

class Win32DataFiles final : public DataFiles
{
public:
    /// `folder` empty: %APPDATA%\Zephrin.
    explicit Win32DataFiles(Text folder = {});

    Text dataDir() override { return folder_; }
    Text join(const Text& dir, const Text& name) override { return files_.join(dir, name); }
    std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) override
    {
        return files_.readAll(path, maxBytes);
    }
    std::optional<std::string> readTail(const Text& path, std::size_t count) override;
    bool truncate(const Text& path, std::uint64_t size) override;
    bool append(const Text& path, const std::string& bytes) override;
    bool replaceAtomically(const Text& path, const std::string& bytes) override
    {
        return files_.replaceAtomically(path, bytes);
    }

private:
    Win32Files files_;
    Text folder_;
};

} // namespace tessaly::platform::win32
