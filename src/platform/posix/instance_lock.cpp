#include "platform/posix/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::platform::posix {

namespace {

constexpr const char* kLockName = "zephrin.lock";

/// An absolute folder owned by this user and closed to others, as the runtime folder must be.
bool UsableRuntimeDir(const char* dir)
{
    if (dir == nullptr || dir[0] != '/')
        return false;
    struct stat st
    {};
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

/// Makes every missing folder of `path`, each 0700; false when the last one is no folder.
bool MakeDirs(const std::string& path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string PosixInstanceLock::DefaultLockPath()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); UsableRuntimeDir(runtime))
        return std::string(runtime) + "/" + kLockName;
    std::string cache;
    if (const char* xdgCache = std::getenv("XDG_CACHE_HOME"); xdgCache != nullptr && xdgCache[0] == '/')
        cache = xdgCache;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        cache = std::string(home) + "/.cache";
    else
        cache = "/tmp/zephrin-" + std::to_string(::getuid());
    const std::string dir = cache + "/zephrin";
    MakeDirs(dir);
    return dir + "/" + kLockName;
}

PosixInstanceLock::PosixInstanceLock(std::string path)
    : path_(path.empty() ? DefaultLockPath() : std::move(path))
{}

PosixInstanceLock::~PosixInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PosixInstanceLock::acquire()
{
    if (fd_ >= 0)
        return true;
    // O_NOFOLLOW: a link planted at the lock's place is not followed into another file.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    fd_ = fd;
    return true;
}

} // namespace tessaly::platform::posix
