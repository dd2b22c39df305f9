#include "platform/win32/win32_state_store.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_fs.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {
namespace {

/// A file of the folder is copied whole into its replacement; none is ever near this size.
constexpr std::size_t kMaxStateFileBytes = 64 * 1024 * 1024;

std::optional<std::string> ReadWhole(const std::wstring& path, std::size_t maxBytes, bool& missing)
{
    const Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
    missing =
        !file.valid() && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
    if (!file.valid())
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.h, buffer, sizeof buffer, &n, nullptr) || bytes.size() + n > maxBytes)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

Win32StateStore::Win32StateStore(Text folder) : folder_(std::move(folder))
{
    if (folder_.empty()) {
        const Text local = KnownFolderPath(FOLDERID_LocalAppData);
        if (!local.empty())
            folder_ = local + u"\\Zephrin";
    }
}

Text Win32StateStore::pathOf(const Text& name) const
{
    // The names are the program's own; still, nothing but a plain name of this folder is opened
    // (no separator, no drive or stream colon, no "." or "..").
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
    bool missing = false;
    return ReadWhole(Wide(path), maxBytes, missing);
}

bool Win32StateStore::appendDurably(const Text& name, const std::string& bytes)
{
    const Text path = pathOf(name);
    if (path.empty() || !MakeFolders(folder_))
        return false;
    const std::wstring target = Wide(path);
    bool missing = false;
    auto old = ReadWhole(target, kMaxStateFileBytes, missing);
    if (!old && !missing)
        return false; // the file is there but cannot be read: it is never replaced by less
    std::string whole = old ? std::move(*old) : std::string();
    whole += bytes;

    // One fixed name beside the file: an append that died leaves at most this one, which the next
    // append writes over.
    const Text tempPath = path + u".tmp";
    const std::wstring temp = Wide(tempPath);
    bool written = false;
    {
        const Handle file{CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr)};
        written = file.valid() && WriteAll(file.h, whole) && FlushFileBuffers(file.h);
    }
    const bool moved =
        written && (!beforeRename || beforeRename(tempPath)) &&
        MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved)
        DeleteFileW(temp.c_str());
    return moved;
}

} // namespace tessaly::platform::win32
