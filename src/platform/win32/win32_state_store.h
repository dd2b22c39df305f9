#pragma once
// The user's state folder on Windows: %LOCALAPPDATA%\Zephrin (the folder the user's profile
// keeps to itself). An append is flushed to the disk (FlushFileBuffers) before it returns.

#include "platform/state_store.h"

namespace tessaly::platform::win32 {

class Win32StateStore final : public StateStore
{
public:
    /// The folder from the known folder of local application data; empty when there is none.
    Win32StateStore();
    explicit Win32StateStore(Text folder) : folder_(std::move(folder)) {}

    Text location() override { return folder_; }
    bool exists(const Text& name) override;
    std::optional<std::string> read(const Text& name, std::size_t maxBytes) override;
    bool appendDurably(const Text& name, const std::string& bytes) override;
    bool replaceDurably(const Text& name, const std::string& bytes) override;

private:
    /// The file's path; empty for a name that is not a plain file name of the folder.
    Text pathOf(const Text& name) const;
    Text folder_;
};

} // namespace tessaly::platform::win32
