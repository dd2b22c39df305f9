/*
 * Reads the end of a file, cuts a file to a size and appends to one, opening the file anew in each
 * call. A system call that fails comes back as nullopt or false.
 */
#include "platform/win32/win32_data_files.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_fs.h"
#include "platform/win32/win32_text.h"

#include <algorithm>

namespace tessaly::platform::win32 {

Win32DataFiles::Win32DataFiles(Text folder) : folder_(std::move(folder))
{
    if (folder_.empty()) {
        const Text appData = KnownFolderPath(FOLDERID_RoamingAppData);
        // Without a profile path the folder stays empty, which dataDir() then returns.
        if (!appData.empty())
            folder_ = appData + u"\\Zephrin";
    }
}

std::optional<std::string> Win32DataFiles::readTail(const Text& path, std::size_t count)
{
    const Handle file{CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    LARGE_INTEGER size{};
    if (!file.valid() || GetFileType(file.h) != FILE_TYPE_DISK || !GetFileSizeEx(file.h, &size))
        return std::nullopt;
    const auto total = static_cast<std::uint64_t>(size.QuadPart);
    // With count 300, a file of 1000 bytes is read from 700 and one of 200 from 0, so whole. An
    // empty file gives an empty string, not nullopt.
    const std::uint64_t from = total > count ? total - count : 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    if (!SetFilePointerEx(file.h, at, nullptr, FILE_BEGIN))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(total - from), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        // Zero bytes read means the file ended before the size taken above: no shortened tail is
        // returned.
        if (!ReadFile(file.h, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return std::nullopt;
        done += n;
    }
    return bytes;
}

bool Win32DataFiles::truncate(const Text& path, std::uint64_t size)
{
    const Handle file{CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, so the move must come first.
    return file.valid() && SetFilePointerEx(file.h, at, nullptr, FILE_BEGIN) && SetEndOfFile(file.h) &&
           FlushFileBuffers(file.h);
}

bool Win32DataFiles::append(const Text& path, const std::string& bytes)
{
    // OPEN_ALWAYS creates a missing file but not its folders.
    if (!MakeFolders(ParentFolder(path)))
        return false;
    // Appending only: the system puts each write at the current end of the file.
    const Handle file{CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid())
        return false;
    // False does not mean an unchanged file: the bytes may be written and only the flush have
    // failed.
    return WriteAll(file.h, bytes) && FlushFileBuffers(file.h);
}

} // namespace tessaly::platform::win32
