#pragma once
// The user's data folder on the local disk ($XDG_DATA_HOME/zephrin, else ~/.local/share/zephrin)
// and its growing files: an append is written with O_APPEND and fsync'ed before it returns.

#include "platform/data_files.h"
#include "platform/fs/disk_files.h"

namespace tessaly::platform::fs {

class DiskDataFiles final : public DataFiles
{
public:
    Text dataDir() override;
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
    DiskFiles files_{Text()};
};

} // namespace tessaly::platform::fs
