#pragma once
// The per-user single-instance lock on POSIX: an advisory flock(2) on a file in the user's
// runtime folder. The kernel releases the lock when the holding process ends in any way, so
// a copy that crashed or was killed never blocks the next start.

#include "platform/instance.h"

#include <string>

namespace tessaly::platform::posix {

class PosixInstanceLock final : public InstanceLock
{
public:
    /// Locks `path`; DefaultLockPath() when empty.
    explicit PosixInstanceLock(std::string path = {});
    ~PosixInstanceLock() override;
    PosixInstanceLock(const PosixInstanceLock&) = delete;
    PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

    /// True when this copy holds the lock (also when it already held it); false when another
    /// process holds it. A lock file that cannot be opened counts as free: a broken runtime
    /// folder must not keep the user from starting the program.
    bool acquire() override;
    const std::string& path() const { return path_; }

    /// $XDG_RUNTIME_DIR/zephrin.lock; without a usable runtime folder, zephrin.lock in the
    /// user's cache folder ($XDG_CACHE_HOME/zephrin, else ~/.cache/zephrin), made 0700.
    static std::string DefaultLockPath();

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace tessaly::platform::posix
