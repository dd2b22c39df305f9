/*
 * Wraps the Win32 calls for folders and whole-file transfer, turning their failures into an empty,
 * false or none result. MakeFolders climbs with ParentFolder until it meets an existing folder or
 * a drive, then creates downwards.
 */
#include "platform/win32/win32_fs.h"

#include "platform/win32/win32_text.h"

#include <algorithm>

namespace tessaly::platform::win32 {

Text KnownFolderPath(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    Text result;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
        result = FromWide(path);
    // Needed after a failed call too; a null pointer is accepted.
    CoTaskMemFree(path);
    return result;
}

Text ParentFolder(const Text& path)
{
    // "C:\a\b.txt" gives "C:\a", and "C:\a" gives "C:" without its separator, the form MakeFolders
    // stops at.
    const auto at = path.find_last_of(u"\\/");
    return at == Text::npos ? Text() : path.substr(0, at);
}

bool MakeFolders(const Text& dir)
{
    if (dir.empty())
        return true;
    const std::wstring wide = Wide(dir);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const Text parent = ParentFolder(dir);
    // A drive's root ("C:") is there or not; it is never made.
    if (!parent.empty() && parent != dir && parent.back() != u':' && !MakeFolders(parent))
        return false;
    // Already existing counts as success, since another process may have made it after the check
    // above.
    return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::optional<std::string> ReadWhole(const Text& path, std::size_t maxBytes)
{
    const Handle file{CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid())
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        // Checked before appending: with a limit of 10000, 8192 + 1808 bytes pass and one more
        // gives none.
        if (!ReadFile(file.h, buffer, sizeof buffer, &n, nullptr) || bytes.size() + n > maxBytes)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD n = 0;
        // At most 1 MiB a call, which fits a DWORD whatever the total size; 2.5 MiB takes three
        // full writes. Writing nothing counts as failure, or the loop would never end.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace tessaly::platform::win32
