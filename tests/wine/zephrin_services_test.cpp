// Zephrin.exe with its Windows services: while it runs, the stop hot key zephrin.ini names is
// its own (nobody else can register the chord), and it is free again once the program ended.
#include "platform/win32/win32_safety.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::PumpUntil;

std::wstring WindowsPathOf(const std::string& unixPath)
{
    std::wstring path = L"Z:";
    for (char ch : unixPath)
        path.push_back(ch == '/' ? L'\\' : static_cast<wchar_t>(ch));
    return path;
}

bool Write(const std::wstring& path, const std::string& bytes)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

struct Found
{
    DWORD process;
    HWND hwnd = nullptr;
};

BOOL CALLBACK FindZephrin(HWND hwnd, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t kind[64]{};
    GetClassNameW(hwnd, kind, 64);
    if (pid == found->process && std::wstring_view(kind) == L"TessalyZephrinWindow" &&
        IsWindowVisible(hwnd)) {
        found->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

TEST(ZephrinServices, TheStopHotKeyOfZephrinIniIsHeldWhileItRuns)
{
    wchar_t temp[MAX_PATH]{};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + winetest::UniqueName(L"zephrin-services");
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring exe = dir + L"\\Zephrin.exe";
    ASSERT_TRUE(CopyFileW(WindowsPathOf(TESSALY_ZEPHRIN_EXE).c_str(), exe.c_str(), FALSE));
    std::string ini = "stopHotkey=Ctrl+Alt+F9\r\n";
    const std::wstring port = winetest::Env(L"TESSALY_SANDBOX_PORT");
    if (!port.empty())
        ini += "drawServiceBaseUrl=https://localhost:" + ToUtf8(FromWide(port)) + "/\r\n";
    ASSERT_TRUE(Write(dir + L"\\zephrin.ini", ini));
    std::string shezhi;
    for (int d = 0; d < 10; ++d)
        shezhi += std::to_string(100 + d * 30) + ",200\r\n";
    shezhi += "100,300\r\n200,300\r\n0,0\r\n1,2,4,8,16,32,64\r\n5\r\n400,400\r\n400,200\r\n40\r\n0,0\r\n";
    ASSERT_TRUE(Write(dir + L"\\shezhi.ini", shezhi));

    ASSERT_NE(Win32StopKey::Open("Ctrl+Alt+F9").key, nullptr) << "the chord is free before";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    ASSERT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                               &si, &pi));
    Found found{pi.dwProcessId};
    const bool shown = PumpUntil(
        [&] {
            EnumWindows(&FindZephrin, reinterpret_cast<LPARAM>(&found));
            return found.hwnd != nullptr;
        },
        30'000);
    EXPECT_TRUE(shown) << "Zephrin showed no window";
    if (shown) {
        const auto taken = Win32StopKey::Open("Ctrl+Alt+F9");
        EXPECT_EQ(taken.key, nullptr) << "Zephrin does not hold its stop hot key";
        EXPECT_NE(taken.error.find("已被其它程序占用"), std::string::npos) << taken.error;
        EXPECT_NE(Win32StopKey::Open("Ctrl+Alt+Pause").key, nullptr) << "only the chord zephrin.ini names";
        PostMessageW(found.hwnd, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 15'000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_NE(Win32StopKey::Open("Ctrl+Alt+F9").key, nullptr) << "the chord is free after";
    for (const wchar_t* name : {L"\\Zephrin.exe", L"\\zephrin.ini", L"\\shezhi.ini"})
        DeleteFileW((dir + name).c_str());
    RemoveDirectoryW(dir.c_str());
}

} // namespace
} // namespace tessaly::platform::win32
