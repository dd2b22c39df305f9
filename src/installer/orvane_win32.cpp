/*
 * Reports the installer's surroundings and runs its commands, with UTF-8 towards the caller and
 * UTF-16 towards Windows. PlaceOfThisProgram gathers the folders and the WoW64 flag; commands come
 * back through Win32Launcher::StartAndWait, which starts a process and waits for it. A failed
 * query shows as an empty string or false.
 */
#include "installer/orvane_win32.h"

#include <string_view>
#include <windows.h>

namespace tessaly::installer {

namespace {

// Paths go through the UTF-16 calls of the system, so that a folder name outside the ANSI code page
// (a Chinese folder on an English system) reaches the commands unchanged.
std::wstring Wide(std::string_view utf8)
{
    // The conversion call treats a length of 0 as an error, so empty text is answered beforehand.
    if (utf8.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted
    // and n fits the text exactly.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

} // namespace

bool RunningUnderWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE kernel = GetModuleHandleA("kernel32");
    if (kernel == nullptr)
        return false;
    // Looked up at run time, so the program still loads where kernel32 does not export the
    // function.
    const FARPROC address = GetProcAddress(kernel, "IsWow64Process");
    if (address == nullptr)
        return false;
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(address));
    BOOL flag = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &flag))
        return false;
    return flag != FALSE;
}

std::string WindowsFolder()
{
    std::wstring buffer(MAX_PATH, L'\0');
    UINT n = GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n >= buffer.size()) { // too small: n is the size it needs
        buffer.assign(n, L'\0');
        n = GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    // On success n leaves out the terminator and is below the buffer size; a failed call gives an
    // empty folder.
    buffer.resize(n < buffer.size() ? n : 0);
    return Utf8(buffer);
}

std::string ProgramPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means a cut path, so the buffer grows from 260 to 520,
        // 1040 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return Utf8(buffer);
        }
        buffer.resize(buffer.size() * 2); // the path was cut: try a larger buffer
    }
}

Place PlaceOfThisProgram()
{
    return Place{WindowsFolder(), RunningUnderWow64(), FolderOf(ProgramPath())};
}

bool Win32Launcher::StartAndWait(const Command& command, int timeLimitMs)
{
    std::wstring line = Wide(command.line); // CreateProcessW may write into the command line
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED; // minimised and active
    PROCESS_INFORMATION process{};
    const std::wstring directory = Wide(command.workingDirectory);
    // Without an application name, Windows takes the program from the start of the line. A null
    // directory lets the process inherit the current one.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    // Running out of time does not end the process: it runs on, and the caller gets false.
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeLimitMs));
    CloseHandle(process.hProcess);
    return waited == WAIT_OBJECT_0;
}

void Win32Launcher::Sleep(int milliseconds)
{
    ::Sleep(static_cast<DWORD>(milliseconds));
}

} // namespace tessaly::installer
