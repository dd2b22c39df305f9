#include "platform/win32/win32_state_store.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_fs.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

Win32StateStore::Win32StateStore()
{
    const Text local = KnownFolderPath(FOLDERID_LocalAppData);
    if (!local.empty())
        folder_ = local + u"\\Zephrin";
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
    return ReadWhole(path, maxBytes);
}

bool Win32StateStore::appendDurably(const Text& name, const std::string& bytes)
{
    const Text path = pathOf(name);
    if (path.empty() || !MakeFolders(folder_))
        return false;
    // Appending only, and sharing the file with a reader that holds it open.
    const Handle file{CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
    return file.valid() && WriteAll(file.h, bytes) && FlushFileBuffers(file.h);
}

bool Win32StateStore::replaceDurably(const Text& name, const std::string& bytes)
{
    const Text path = pathOf(name);
    if (path.empty() || !MakeFolders(folder_))
        return false;
    // A temporary file of the same folder, written through and flushed, then moved over the old
    // file in one step that is itself written through.
    const Text temp = path + u".new";
    bool written = false;
    {
        const Handle file{CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr)};
        written = file.valid() && WriteAll(file.h, bytes) && FlushFileBuffers(file.h);
    }
    if (!written || !MoveFileExW(Wide(temp).c_str(), Wide(path).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(Wide(temp).c_str());
        return false;
    }
    return true;
}

} // namespace tessaly::platform::win32
