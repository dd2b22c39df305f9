// tessaly_wine_helper NAME MODE ARGS...: another program beside the test, signalling NAME.ready
// when it is in place and ending when NAME.quit is set (or after a minute).
//   clip-set TEXT       owns the clipboard with TEXT
//   clip-hold          keeps the clipboard open (another program in the middle of a copy)
//   lock LOCKNAME       holds the instance lock LOCKNAME
//   save PATH TEXT      saves TEXT over PATH and stops for good just before the replace
//   args OUTFILE ARGS.. writes the arguments it received, one a line (UTF-16), and ends
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_instance.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

namespace {

int Wait(HANDLE ready, HANDLE quit)
{
    SetEvent(ready);
    WaitForSingleObject(quit, 60'000);
    return 0;
}

tessaly::Text T(const std::wstring& w)
{
    return tessaly::Text(w.begin(), w.end());
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    std::vector<std::wstring> args(argv, argv + argc);
    LocalFree(argv);
    const std::wstring& name = args[1];
    const std::wstring& mode = args[2];
    if (mode == L"args" && args.size() >= 4) {
        std::wstring lines;
        for (std::size_t i = 4; i < args.size(); ++i)
            lines += args[i] + L"\n";
        HANDLE out = CreateFileW(args[3].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const bool ok = out != INVALID_HANDLE_VALUE &&
                        WriteFile(out, lines.data(), static_cast<DWORD>(lines.size() * sizeof(wchar_t)),
                                  &written, nullptr);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        return ok ? 0 : 9;
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".ready").c_str());
    HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, (name + L".quit").c_str());
    if (!ready || !quit)
        return 3;

    if (mode == L"clip-set" && args.size() >= 4) {
        if (!OpenClipboard(nullptr) || !EmptyClipboard())
            return 4;
        const std::wstring& text = args[3];
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        auto* chars = static_cast<wchar_t*>(GlobalLock(block));
        text.copy(chars, text.size());
        chars[text.size()] = L'\0';
        GlobalUnlock(block);
        const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        CloseClipboard();
        return set ? Wait(ready, quit) : 5;
    }
    if (mode == L"clip-hold") {
        // Opened for a window of its own, as a program in the middle of a copy holds it.
        HWND owner =
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!owner || !OpenClipboard(owner))
            return 4;
        const int rc = Wait(ready, quit);
        CloseClipboard();
        return rc;
    }
    if (mode == L"lock" && args.size() >= 4) {
        tessaly::platform::win32::Win32InstanceLock lock(T(args[3]));
        return lock.acquire() ? Wait(ready, quit) : 6;
    }
    if (mode == L"save" && args.size() >= 5) {
        tessaly::platform::win32::Win32Files files;
        files.beforeRename = [&](const tessaly::Text&) {
            Wait(ready, quit);
            ExitProcess(7); // never returns: the save stops here
            return true;
        };
        const std::wstring& text = args[4];
        files.replaceAtomically(T(args[3]), std::string(text.begin(), text.end()));
        return 8;
    }
    return 2;
}
