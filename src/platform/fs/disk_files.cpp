/*
 * Reads whole files up to a size limit, answers questions about paths, and replaces files so that
 * a reader sees either the old content or the new. A replacement goes through a temporary file
 * beside the target: write, set the mode, flush, close, then rename. That order matters, because
 * the rename is what makes the new content visible.
 */
#include "platform/fs/disk_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::platform::fs {

namespace {

// Continues after short writes and interrupted calls; false may leave part of the bytes written.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DiskFiles::DiskFiles(Text programDir) : programDir_(std::move(programDir)) {}

Text DiskFiles::userConfigDir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return FromUtf8(xdg) + u"/zephrin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return FromUtf8(home) + u"/.config/zephrin";
    return {};
}

// An empty folder gives the bare name, not "/name", which would point to the root. "/a" and "/a/"
// both give "/a/name".
Text DiskFiles::join(const Text& dir, const Text& name)
{
    if (dir.empty())
        return name;
    return dir.back() == u'/' ? dir + name : dir + u"/" + name;
}

// stat follows symbolic links, so a link whose target is missing counts as absent.
bool DiskFiles::exists(const Text& path)
{
    struct stat st
    {};
    return ::stat(ToUtf8(path).c_str(), &st) == 0;
}

bool DiskFiles::isWritableDir(const Text& dir)
{
    const std::string d = ToUtf8(dir);
    struct stat st
    {};
    // Creating a file in a folder takes search permission (X_OK) as well as write permission.
    return ::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(d.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> DiskFiles::readAll(const Text& path, std::size_t maxBytes)
{
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Checked before appending, so the text never grows past the limit. A file of exactly
        // `maxBytes` still passes: the next read returns 0 and adds nothing.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

namespace {

// The process's umask, read without changing it: umask(2) can only be read by setting it, and
// another thread creating a file in between would get the wrong mode. Where the kernel does
// not say, the usual 022.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The rest of the line is octal after a tab, which stoul skips: "0022" gives 022.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    }
    return 022;
}

} // namespace

bool DiskFiles::replaceAtomically(const Text& path, const std::string& bytes)
{
    std::filesystem::path target(ToUtf8(path));
    std::error_code ec;
    // A save through a symbolic link replaces the file it points to, not the link.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec)
            return false;
        // A relative link counts from the folder that holds it: /a/link pointing to "b/c" leads to
        // /a/b/c.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // Built from the resolved target, so that both names share a folder: rename cannot cross file
    // systems.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // The file keeps its mode; a new one gets what the user's umask allows.
    struct stat old
    {};
    // mkstemp creates the file with mode 0600, so the mode has to be set either way. Under a umask
    // of 022 a new file gets 0666 & ~022 = 0644.
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~CurrentUmask());
    }
    // Flushed before the rename; otherwise a crash could leave the new name on a file whose data
    // never reached the disk.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // `beforeRename`, when set, gets the finished temporary file's path and can still stop the
    // replacement by returning false. Whichever step fails, the temporary file is removed and the
    // target is left alone.
    if (!written || !closed || (beforeRename && !beforeRename(temp)) ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    if (const int dirFd =
            ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY);
        dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The folder's flush has no say in the result, as the new file is already in place.
    return true;
}

} // namespace tessaly::platform::fs
