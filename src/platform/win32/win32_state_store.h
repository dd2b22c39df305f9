#pragma once
// The user's state folder on Windows: %LOCALAPPDATA%\Zephrin (the profile's own, not roaming).
// An append never leaves a torn file: the old bytes and the new ones go to a temporary file
// beside it, written through to the disk, which then replaces the file by a rename written
// through (MoveFileExW). Wide paths throughout, so a user folder of any name works.

#include "platform/state_store.h"

#include <functional>

namespace tessaly::platform::win32 {

class Win32StateStore final : public StateStore
{
public:
    /// `folder` empty: %LOCALAPPDATA%\Zephrin.
    explicit Win32StateStore(Text folder = {});

    Text location() override { return folder_; }
    bool exists(const Text& name) override;
    std::optional<std::string> read(const Text& name, std::size_t maxBytes) override;
    bool appendDurably(const Text& name, const std::string& bytes) override;

    /// Test hook: runs once the temporary file is complete, before it replaces the file;
    /// returning false abandons the append there, as a crash at that moment would.
    std::function<bool(const Text& tempPath)> beforeRename;

private:
    /// The file's path; empty for a name that is not a plain file name of the folder.
    Text pathOf(const Text& name) const;
    Text folder_;
};

} // namespace tessaly::platform::win32
