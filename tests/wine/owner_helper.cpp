// review_helper clip-delay READY  owns the clipboard with a delayed-rendered text and never answers
// review_helper args OUTFILE ...   writes the arguments it received, one a line, and ends
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv, argv + argc);
    if (args.size() >= 3 && args[1] == L"clip-delay") {
        HWND owner =
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!owner || !OpenClipboard(owner) || !EmptyClipboard())
            return 4;
        SetClipboardData(CF_UNICODETEXT, nullptr); // rendered on request: WM_RENDERFORMAT
        CloseClipboard();
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, args[2].c_str());
        SetEvent(ready);
        Sleep(120'000); // hung: no message is ever pumped, until the test ends it
        return 0;
    }
    if (args.size() >= 3 && args[1] == L"args") {
        std::wstring lines;
        for (std::size_t i = 3; i < args.size(); ++i)
            lines += args[i] + L"\n";
        HANDLE out = CreateFileW(args[2].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(out, lines.data(), static_cast<DWORD>(lines.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(out);
        return 0;
    }
    return 2;
}
