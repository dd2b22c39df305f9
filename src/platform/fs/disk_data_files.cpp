/*
 * Finds the user's data folder and does the tail reads, cuts and durable appends on files there,
 * directly through POSIX calls. Each call opens the file anew and closes it on return, so no
 * descriptor or position is shared between calls. Reads and writes loop until all bytes are
 * through, as the kernel may transfer fewer than asked.
 */
#include "platform/fs/disk_data_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::platform::fs {

namespace {

/// Closes the descriptor when it goes out of scope.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

Text DiskDataFiles::dataDir()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG specification demands, and HOME is tried
    // next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return FromUtf8(xdg) + u"/zephrin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return FromUtf8(home) + u"/.local/share/zephrin";
    return {};
}

std::optional<std::string> DiskDataFiles::readTail(const Text& path, std::size_t count)
{
    const Fd f{::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st
    {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // For a file of 100 bytes and a count of 30, reading starts at 70; a shorter file is read from
    // 0.
    const std::uint64_t from = size > count ? size - count : 0;
    std::string bytes(static_cast<std::size_t>(size - from), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(f.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file shrank after fstat: the call fails rather than return the buffer's
        // unfilled zero bytes.
        if (n <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Doesn't create a missing file. `size` should not exceed the file's length, since ftruncate would
// then extend it with zero bytes.
bool DiskDataFiles::truncate(const Text& path, std::uint64_t size)
{
    const Fd f{::open(ToUtf8(path).c_str(), O_WRONLY | O_CLOEXEC)};
    return f.fd >= 0 && ::ftruncate(f.fd, static_cast<off_t>(size)) == 0 && ::fsync(f.fd) == 0;
}

bool DiskDataFiles::append(const Text& path, const std::string& bytes)
{
    const std::filesystem::path p(ToUtf8(path));
    std::error_code ec;
    // An error here needs no check of its own: without the folder, the open below fails.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    // The ledger is the user's own business: readable by the owner only.
    const Fd f{::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)};
    if (f.fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes written before the failure stay in the file, so false doesn't mean that it is
        // unchanged.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(f.fd) == 0;
}

} // namespace tessaly::platform::fs
