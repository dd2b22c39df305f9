#include "platform/win32/win32_state_store.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <string>

namespace tessaly::platform::win32 {

namespace {

/// Makes the folder and every missing one above it.
bool MakeFolders(const std::wstring& dir)
{
    if (dir.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto at = dir.find_last_of(L"\\/");
    if (at != std::wstring::npos && at > 0 && dir[at - 1] != L':' && !MakeFolders(dir.substr(0, at)))
        return false;
    return CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace

Win32StateStore::Win32StateStore()
{
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
        folder_ = FromWide(path) + u"\\Zephrin";
    CoTaskMemFree(path);
}

Text Win32StateStore::pathOf(const Text& name) const
{
    // The names are the program's own; still, nothing but a plain name of this folder is opened.
    if (folder_.empty() || name.empty() || name == u"." || name == u".." ||
        name.find_first_of(u"\\/:") != Text::npos || name.find(u'\0') != Text::npos)
        return {};
    return folder_ + u"\\" + name;
}

bool Win32StateStore::exists(const Text& name)
{
    const Text path = pathOf(name);
    return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> Win32StateStore::read(const Text& name, std::size_t maxBytes)
{
    const Text path = pathOf(name);
    if (path.empty())
        return std::nullopt;
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr) || bytes.size() + n > maxBytes) {
            CloseHandle(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    return bytes;
}

bool Win32StateStore::appendDurably(const Text& name, const std::string& bytes)
{
    const Text path = pathOf(name);
    if (path.empty() || !MakeFolders(Wide(folder_)))
        return false;
    HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        ok = WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) &&
             n > 0;
        done += n;
    }
    ok = ok && FlushFileBuffers(file);
    return CloseHandle(file) && ok;
}

} // namespace tessaly::platform::win32
