// Programs started with separate arguments, and the links the shell may open.
#include "platform/win32/win32_shell.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

TEST(ShellTest, EachArgumentArrivesAsOneWordUnparsed)
{
    wchar_t temp[MAX_PATH + 1]{};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so the name is joined without one.
    const std::wstring out = std::wstring(temp) + winetest::UniqueName(L"tessaly-args") + L".txt";
    const std::wstring exe = winetest::ProgramDir() + L"\\tessaly_wine_helper.exe";
    // From the fourth on, each word breaks under careless quoting: a space splits it, a trailing
    // backslash escapes the closing quote, an empty word vanishes.
    const std::vector<Text> arguments{u"-",          u"args",     Text(out.begin(), out.end()),
                                      u"two words",  u"a\"quote", u"trailing\\",
                                      u"& echo hit", u"同步时间", u""};
    Win32Shell shell;
    ASSERT_TRUE(shell.start(Text(exe.begin(), exe.end()), arguments, WindowShow::Hidden));

    std::wstring got;
    const bool written = winetest::PumpUntil(
        [&] {
            // Share mode 0 makes the open fail while the writer still holds the file, so a
            // half-written one is retried, not read.
            HANDLE f = CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE)
                return false;
            wchar_t buffer[1024];
            DWORD n = 0;
            ReadFile(f, buffer, sizeof buffer, &n, nullptr);
            CloseHandle(f);
            // ReadFile counts bytes and adds no terminator: 8 bytes are 4 characters.
            got.assign(buffer, n / sizeof(wchar_t));
            return n > 0;
        },
        10'000);
    // Deleted before the assertion, which leaves the test on failure.
    DeleteFileW(out.c_str());
    ASSERT_TRUE(written);
    // The empty last argument gives the second of the two closing line breaks.
    EXPECT_EQ(got, L"two words\na\"quote\ntrailing\\\n& echo hit\n同步时间\n\n");
}

TEST(ShellTest, OnlyFullPathsStartAndOnlyWebAddressesOpen)
{
    Win32Shell shell;
    EXPECT_FALSE(shell.start(u"cmd.exe", {u"/c", u"exit"}, WindowShow::Hidden)) << "a bare name";
    // A full path is not enough: a missing program must also return false.
    EXPECT_FALSE(shell.start(u"C:\\no\\such.exe", {}, WindowShow::Hidden));
    EXPECT_TRUE(Win32Shell::SystemProgram(u"w32tm.exe").ends_with(u"\\system32\\w32tm.exe"));
    for (const Text& url : {Text(u"file:///C:/windows/win.ini"), Text(u"C:\\windows\\notepad.exe"),
                            Text(u"javascript:alert(1)"), Text(u"calc")})
        EXPECT_FALSE(shell.openUrl(url)) << ToUtf8(url);
}

} // namespace
} // namespace tessaly::platform::win32
