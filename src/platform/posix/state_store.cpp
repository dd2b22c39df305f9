#include "platform/posix/state_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::platform::posix {
namespace {

/// Creates the folder and its missing parents (owner-only for those made here).
bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Starts at 1 so the leading slash is not taken for a folder: "/a/b" makes "/a", then "/a/b".
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    // mkdir gives EEXIST for a plain file too, so the last part is checked to be a folder.
    struct stat st
    {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

PosixStateStore::PosixStateStore()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        folder_ = std::string(state) + "/zephrin";
        return;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        folder_ = std::string(home) + "/.local/state/zephrin";
}

Text PosixStateStore::location()
{
    return FromUtf8(folder_);
}

std::string PosixStateStore::pathOf(const Text& name) const
{
    // The names are the program's own; still, nothing but a plain name of this folder is opened.
    if (folder_.empty() || name.empty() || name == u"." || name == u".." || name.find(u'/') != Text::npos ||
        name.find(u'\0') != Text::npos)
        return {};
    return folder_ + "/" + ToUtf8(name);
}

bool PosixStateStore::exists(const Text& name)
{
    const std::string path = pathOf(name);
    struct stat st
    {};
    // lstat does not follow a link, so a dangling one counts as existing though read fails on it.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> PosixStateStore::read(const Text& name, std::size_t maxBytes)
{
    const std::string path = pathOf(name);
    if (path.empty())
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Checked before appending: a file of exactly maxBytes passes, one byte more gives nothing
        // rather than a cut-off content.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return bytes;
}

bool PosixStateStore::appendDurably(const Text& name, const std::string& bytes)
{
    const std::string path = pathOf(name);
    if (path.empty() || !MakeFolders(folder_))
        return false;
    const bool existed = access(path.c_str(), F_OK) == 0;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (!WriteAll(fd, bytes)) {
        close(fd);
        return false;
    }
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // A new file's name is on the disk only once its folder is synced too.
    return synced && closed && (existed || SyncFolder(folder_));
}

bool PosixStateStore::replaceDurably(const Text& name, const std::string& bytes)
{
    const std::string path = pathOf(name);
    if (path.empty() || !MakeFolders(folder_))
        return false;
    // A temporary name of the same folder (mkstemp makes it owner-only), so that the rename
    // stays on one file system and is atomic.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    // The rename is on the disk only once the folder is synced.
    return SyncFolder(folder_);
}

} // namespace tessaly::platform::posix
