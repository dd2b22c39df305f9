#pragma once
// The user's state folder on POSIX: $XDG_STATE_HOME/zephrin, or ~/.local/state/zephrin when
// the variable is unset or not absolute. Files are owner-only; an append is synced to the disk
// before it returns, and a replace renames a synced temporary file over the old one.

#include "platform/state_store.h"

#include <string>

namespace tessaly::platform::posix {

class PosixStateStore final : public StateStore
{
public:
    /// The folder from the environment; empty when neither variable gives one.
    PosixStateStore();
    explicit PosixStateStore(std::string folder) : folder_(std::move(folder)) {}

    Text location() override;
    bool exists(const Text& name) override;
    std::optional<std::string> read(const Text& name, std::size_t maxBytes) override;
    bool appendDurably(const Text& name, const std::string& bytes) override;
    bool replaceDurably(const Text& name, const std::string& bytes) override;

private:
    /// The file's path; empty for a name that is not a plain file name of the folder.
    std::string pathOf(const Text& name) const;
    std::string folder_;
};

} // namespace tessaly::platform::posix
