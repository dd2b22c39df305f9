// The adapters' bounds: the clipboard against an owner that never renders, the keystore with
// odd values, links with a quote in them, what an interrupted save leaves behind, the clock
// label's commands, the owner window.
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_keystore.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_windowing.h"
#include "wine/wine_support.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

std::wstring OwnerHelper()
{
    return winetest::ProgramDir() + L"\\tessaly_wine_owner_helper.exe";
}

HANDLE Start(const std::wstring& arguments)
{
    std::wstring line = L"\"" + OwnerHelper() + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(OwnerHelper().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

/// The owner helper's process, ended on every way out of the test: left alone it would hang on
/// and keep the test program's output open.
struct OwnerProcess
{
    HANDLE process = nullptr;
    ~OwnerProcess()
    {
        if (process) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, winetest::kOtherProcessMs);
            CloseHandle(process);
        }
    }
};

TEST(ClipboardBound, AnOwnerThatNeverRendersCostsNoMoreThanTheRetryBound)
{
    const std::wstring ready = winetest::UniqueName(L"Local\\ClipDelayReady");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
    OwnerProcess owner{Start(L"clip-delay " + ready)};
    ASSERT_TRUE(owner.process);
    HANDLE readyOrEnded[] = {event, owner.process};
    ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, winetest::kOtherProcessMs), WAIT_OBJECT_0)
        << "the owner never said it holds the clipboard (it ended, or gave no sign within "
        << winetest::kOtherProcessMs << " ms)";
    CloseHandle(event);

    // The read gives up by itself, within its bound of attempts and deadline: it comes back, with
    // no text, while the owner still hangs (the owner hangs until it is ended, far longer than any
    // wait here). How long the read took on this machine is shown, not judged.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Text text = u"not read";
    long long took = -1;
    std::thread reader([&] {
        const long long t0 = EpochMs();
        text = Win32Clipboard(10, 20, 300).text();
        took = EpochMs() - t0;
        SetEvent(done);
    });
    const bool returned = WaitForSingleObject(done, winetest::kOtherProcessMs) == WAIT_OBJECT_0;
    const bool ownerHangs = WaitForSingleObject(owner.process, 0) == WAIT_TIMEOUT;
    TerminateProcess(owner.process, 0); // frees a reader still blocked
    reader.join();
    CloseHandle(done);
    std::cout << "clipboard read took " << took << " ms\n";
    EXPECT_TRUE(returned) << "the read was still blocked " << winetest::kOtherProcessMs
                          << " ms later: an owner that never renders holds the reader";
    EXPECT_TRUE(ownerHangs) << "the owner ended before the read came back: the bound was not shown";
    EXPECT_EQ(text, Text()) << "a text no owner rendered";
}

// --- Keystore ------------------------------------------------------------------------------

class KeyStoreOdd : public ::testing::Test
{
protected:
    void SetUp() override { path_ = L"Software\\TessalyOdd\\" + winetest::UniqueName(L"k"); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TessalyOdd"); }
    void raw(DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, L"key", 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void rawText(const std::wstring& text) { raw(REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2)); }
    std::optional<Text> read() { return Win32KeyStore().value(FromWide(path_), u"key"); }
    std::wstring path_;
};

TEST_F(KeyStoreOdd, OddValuesReadAsTheyShould)
{
    rawText(L"dpapi:AAAAthisisnotablob");
    auto damaged = read();
    std::cout << "damaged: " << (damaged ? "'" + ToUtf8(*damaged) + "'" : std::string("none")) << "\n";

    rawText(L"  K0c4f1b7e3a5b9f \r\n");
    auto clear = read();
    ASSERT_TRUE(clear);
    EXPECT_EQ(*clear, u"  K0c4f1b7e3a5b9f \r\n") << "a clear-text value is used unchanged";

    const std::wstring huge(200'000, L'k');
    rawText(huge);
    auto big = read();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), huge.size());

    const wchar_t odd[] = L"Kabc"; // 7 bytes: half a character at the end, no terminating zero
    raw(REG_SZ, odd, 7);
    auto half = read();
    ASSERT_TRUE(half);
    std::cout << "7-byte value: '" << ToUtf8(*half) << "'\n";

    const wchar_t inner[] = L"K12\0tail";
    raw(REG_SZ, inner, sizeof inner);
    EXPECT_EQ(read().value_or(u"?"), u"K12") << "up to its terminating zero";

    rawText(L"K0c4f1b7e3a5b9f");
    ASSERT_EQ(Win32KeyStore().setValue(FromWide(path_), u"key", u"K0c4f1b7e3a5b9f"), KeyWrite::Stored);
    wchar_t stored[512]{};
    DWORD bytes = sizeof stored;
    RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), L"key", RRF_RT_REG_SZ, nullptr, stored, &bytes);
    EXPECT_EQ(std::wstring(stored).rfind(L"dpapi:", 0), 0u) << "rewritten protected at the save";
    EXPECT_EQ(read().value_or(u"?"), u"K0c4f1b7e3a5b9f");

    // A protected value that names a long key, and one with non-ASCII characters.
    const Text wide = u"K密钥é\r\n" + Text(5000, u'x');
    ASSERT_EQ(Win32KeyStore().setValue(FromWide(path_), u"key", wide), KeyWrite::Stored);
    EXPECT_EQ(read().value_or(u"?"), wide);
}

// --- Shell: a link with a quote, under a handler registered in the private prefix -----------

// The https handler of this throwaway prefix becomes our helper for the test, writing what it
// received; the link is one the adapter lets through (it starts with https://).
TEST(ShellBound, AQuoteInALinkNeverSplitsIntoFurtherArguments)
{
    wchar_t temp[MAX_PATH + 1]{};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring out = std::wstring(temp) + winetest::UniqueName(L"link-args") + L".txt";
    const std::wstring command = L"\"" + OwnerHelper() + L"\" args \"" + out + L"\" \"%1\"";
    const wchar_t* keyPath = L"Software\\Classes\\https\\shell\\open\\command";
    HKEY key = nullptr;
    wchar_t saved[2048]{};
    DWORD savedBytes = sizeof saved;
    const bool hadOld = RegGetValueW(HKEY_LOCAL_MACHINE, keyPath, nullptr, RRF_RT_REG_SZ, nullptr, saved,
                                     &savedBytes) == ERROR_SUCCESS;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * 2));
    const Text link = u"https://example.invalid/\" --gpu-launcher=\"calc";
    const bool opened = Win32Shell().openUrl(link);
    std::wstring got;
    if (opened) // a refused link starts no browser: nothing to wait for
        winetest::PumpUntil(
            [&] {
                HANDLE f = CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                if (f == INVALID_HANDLE_VALUE)
                    return false;
                wchar_t buffer[1024];
                DWORD n = 0;
                ReadFile(f, buffer, sizeof buffer, &n, nullptr);
                CloseHandle(f);
                got.assign(buffer, n / sizeof(wchar_t));
                return n > 0;
            },
            10'000);
    if (hadOld)
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), savedBytes);
    else
        RegDeleteValueW(key, nullptr);
    RegCloseKey(key);
    DeleteFileW(out.c_str());
    std::wcout << L"openUrl " << opened << L"; the browser received, one argument a line:\n"
               << got << L"--\n";
    const auto lines = std::count(got.begin(), got.end(), L'\n');
    EXPECT_FALSE(opened && lines > 1) << "a quote in the link became further arguments of the browser";
}

// --- Files: what a save that died before its rename leaves beside the settings --------------

TEST(FilesBound, ASaveThatDiedLeavesNoTemporaryFileBehind)
{
    wchar_t temp[MAX_PATH + 1]{};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + winetest::UniqueName(L"save-strays");
    CreateDirectoryW(dir.c_str(), nullptr);
    const Text path = FromWide(dir + L"\\shezhi.ini");
    Win32Files files;
    ASSERT_TRUE(files.replaceAtomically(path, "old\r\n"));
    {
        // The crash: the temporary file is complete, the process ends before the rename.
        winetest::Helper helper({L"save", dir + L"\\shezhi.ini", L"new"});
        ASSERT_TRUE(helper.waitReady());
        helper.kill();
    }
    ASSERT_TRUE(files.replaceAtomically(path, "next\r\n")) << "the next save works";
    int strays = 0;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((dir + L"\\*.tmp").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            ++strays;
            std::wcout << L"left behind: " << found.cFileName << L"\n";
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    EXPECT_EQ(strays, 0) << "every save that died leaves a zph*.tmp beside the settings for good";
}

} // namespace
} // namespace tessaly::platform::win32

namespace tessaly::platform::win32 {
namespace {

// The clock label's commands come from the platform: on Windows the time service's own, by
// full system path, and they start.
TEST(ShellBound, TheTimeServiceCommandsAreTheSystemsOwnAndStart)
{
    Win32Shell shell;
    const auto commands = shell.timeServiceCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].program, Win32Shell::SystemProgram(u"net.exe"));
    EXPECT_EQ(commands[0].arguments, (std::vector<Text>{u"start", u"w32time"}));
    EXPECT_EQ(commands[1].program, Win32Shell::SystemProgram(u"w32tm.exe"));
    EXPECT_EQ(commands[1].arguments, (std::vector<Text>{u"/resync"}));
    for (const auto& command : commands) {
        if (GetFileAttributesW(Wide(command.program).c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::cout << ToUtf8(command.program) << " is not in this prefix\n";
            continue;
        }
        EXPECT_TRUE(shell.start(command.program, command.arguments, WindowShow::Hidden))
            << ToUtf8(command.program);
    }
}

} // namespace
} // namespace tessaly::platform::win32

namespace tessaly::platform::win32 {
namespace {

// The main window's hidden owner (the one a toolkit makes for the taskbar) is hidden; the main
// window stays, and a window without an owner is left alone.
TEST(WindowingOwner, HideOwnerWindowHidesTheOwnerAndNothingElse)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 100, 100,
                                owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    ASSERT_EQ(GetWindow(main, GW_OWNER), owner);
    ASSERT_TRUE(IsWindowVisible(owner));
    Win32Windowing(main).hideOwnerWindow();
    EXPECT_FALSE(IsWindowVisible(owner)) << "the owner window still shows";
    EXPECT_TRUE(IsWindowVisible(main)) << "the main window went with it";
    Win32Windowing(owner).hideOwnerWindow(); // no owner of its own: nothing happens
    Win32Windowing(nullptr).hideOwnerWindow();
    EXPECT_TRUE(IsWindowVisible(main));
    DestroyWindow(main);
    DestroyWindow(owner);
}

} // namespace
} // namespace tessaly::platform::win32
