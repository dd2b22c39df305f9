/*
 * Finds the program's and the configuration folders, tests and joins paths, and reads and saves
 * whole files. A save makes the missing folders, writes a temporary file beside the target and
 * swaps it in only once all bytes are flushed. Failures come back as false, none or an empty path.
 */
#include "platform/win32/win32_files.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_fs.h"
#include "platform/win32/win32_text.h"

#include <string>

namespace tessaly::platform::win32 {

Win32Files::Win32Files(Text programDir) : programDir_(std::move(programDir))
{
    if (programDir_.empty()) {
        std::wstring path(MAX_PATH, L'\0');
        // A path that does not fit is cut and the returned count equals the buffer size, so the
        // buffer doubles (260, 520, 1040) until the count is smaller. A failure returns 0, which
        // also ends the loop, with an empty path.
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n < path.size()) {
                path.resize(n);
                break;
            }
            path.resize(path.size() * 2);
        }
        programDir_ = ParentFolder(FromWide(path));
    }
}

Text Win32Files::userConfigDir()
{
    const Text appData = KnownFolderPath(FOLDERID_RoamingAppData);
    // Without the known folder the result stays empty; the suffix alone would name a folder at the
    // root of the current drive.
    return appData.empty() ? Text() : appData + u"\\Zephrin";
}

Text Win32Files::systemConfigDir()
{
    const Text programData = KnownFolderPath(FOLDERID_ProgramData);
    return programData.empty() ? Text() : programData + u"\\Zephrin";
}

Text Win32Files::join(const Text& dir, const Text& name)
{
    // A separator put before the name here would turn a relative name into one at the drive's
    // root. Otherwise one is added only where missing: "C:\a" and "C:\a\" both give "C:\a\b" for
    // "b".
    if (dir.empty())
        return name;
    return dir.back() == u'\\' || dir.back() == u'/' ? dir + name : dir + u"\\" + name;
}

bool Win32Files::exists(const Text& path)
{
    // True for folders as well as files.
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Files::isWritableDir(const Text& dir)
{
    const std::wstring wide = Wide(dir);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Access rights, virtualisation and read-only media decide together: try it.
    // One fixed name, gone when closed: a probe that died leaves nothing behind.
    const std::wstring probe =
        wide + (wide.empty() || wide.back() == L'\\' ? L"" : L"\\") + L"zephrin-probe.tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::optional<std::string> Win32Files::readAll(const Text& path, std::size_t maxBytes)
{
    return ReadWhole(path, maxBytes);
}

bool Win32Files::replaceAtomically(const Text& path, const std::string& bytes)
{
    const Text dir = ParentFolder(path);
    if (!MakeFolders(dir))
        return false;
    // One fixed name beside the file: a save that died leaves at most this one, and the next
    // save writes over it.
    const Text tempPath = path + u".tmp";
    const std::wstring tempWide = Wide(tempPath);
    const wchar_t* temp = tempWide.c_str();
    bool written = false;
    {
        // Opened without sharing, so the inner scope must close it before the rename below can
        // touch the file. Each step runs only if the one before it succeeded.
        Handle file{CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr)};
        written = file.valid() && WriteAll(file.h, bytes) && FlushFileBuffers(file.h);
    }
    const std::wstring target = Wide(path);
    bool replaced = false;
    if (written && (!beforeRename || beforeRename(tempPath))) {
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            replaced = ReplaceFileW(target.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr);
        // A first save, or a file system without ReplaceFileW: a rename written through.
        if (!replaced)
            replaced = MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    // After a successful swap the temporary name is already gone; a failed write, a refusal by the
    // hook or a failed swap ends here.
    if (!replaced)
        DeleteFileW(temp);
    return replaced;
}

} // namespace tessaly::platform::win32
