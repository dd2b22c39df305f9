// Runs the real Orvane under Wine from a folder whose name holds blanks, "&", "%PATH%" and Chinese,
// with our two test components beside it, and checks the outcome the way a user would find it: both
// files in the system folder of 32-bit programs, and both registrations run from there.

#include "installer/installer.h"
#include "installer/orvane_win32.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <windows.h>

namespace tessaly::installer {
namespace {

constexpr wchar_t kRegistrations[] = L"Software\\Tessaly\\TestRegistrations";

std::wstring Wide(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The build hands us host paths; Wine shows the host's root as drive Z:.
std::wstring FromHost(std::string_view hostPath)
{
    std::wstring path = L"Z:" + Wide(hostPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring WindowsDir()
{
    wchar_t buffer[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Is64BitWindows()
{
    return IsFolder(WindowsDir() + L"\\syswow64");
}

// Told apart from the prefix itself, not from the code under test: a 64-bit Windows has syswow64.
std::wstring ExpectedSystemDir()
{
    return WindowsDir() + (Is64BitWindows() ? L"\\syswow64\\" : L"\\system32\\");
}

std::optional<std::string> ReadFile(const std::wstring& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::optional<std::wstring> Registration(const std::wstring& file)
{
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kRegistrations, file.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data);
}

std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Checks the 64-bit system folder, which a 32-bit process normally sees only as syswow64.
bool InNative64BitSystem32(const std::wstring& file)
{
    void* old = nullptr;
    if (!Wow64DisableWow64FsRedirection(&old))
        return false;
    const bool found =
        GetFileAttributesW((WindowsDir() + L"\\system32\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES;
    Wow64RevertWow64FsRedirection(old);
    return found;
}

class OrvaneUnderWine : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsFolder(WindowsDir()))
            GTEST_SKIP() << "no Windows folder: not running under Wine or Windows";
        // Leave nothing from an earlier run that could pass for this one.
        for (std::string_view file : kComponentFiles)
            DeleteFileW((ExpectedSystemDir() + Wide(file)).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, kRegistrations);

        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Blanks, command characters, percent signs around a variable that exists, and Chinese.
        folder_ = std::wstring(temp) + L"Tessaly setup & co 安装 (100%) %PATH% !OS!";
        RemoveFolder();
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(FromHost(ORVANE_EXE).c_str(), (folder_ + L"\\Orvane.exe").c_str(), FALSE));
        for (std::string_view file : kComponentFiles)
            ASSERT_TRUE(CopyFileW((FromHost(ORVANE_COMPONENT_DIR) + L"\\" + Wide(file)).c_str(),
                                  (folder_ + L"\\" + Wide(file)).c_str(), FALSE));
    }

    void TearDown() override { RemoveFolder(); }

    void RemoveFolder()
    {
        if (folder_.empty())
            return;
        DeleteFileW((folder_ + L"\\Orvane.exe").c_str());
        for (std::string_view file : kComponentFiles)
            DeleteFileW((folder_ + L"\\" + Wide(file)).c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    std::wstring folder_;
};

TEST_F(OrvaneUnderWine, InstallsBothComponentsIntoTheSystemFolderOf32BitPrograms)
{
    std::wstring line = L"\"" + folder_ + L"\\Orvane.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << "error " << GetLastError();
    const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "Orvane did not end";
    // It ends right after starting the last registration, after its three waits.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4300));

    const std::wstring systemDir = ExpectedSystemDir();
    for (std::string_view name : kComponentFiles) {
        const std::wstring file = Wide(name);
        // The last registration may still be running: give it a little while.
        std::optional<std::wstring> registered;
        for (int i = 0; i < 100 && !registered; ++i) {
            registered = Registration(file);
            if (!registered)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto installed = ReadFile(systemDir + file);
        ASSERT_TRUE(installed.has_value()) << "not copied: " << name;
        EXPECT_EQ(installed, ReadFile(folder_ + L"\\" + file)) << name;
        ASSERT_TRUE(registered.has_value()) << "not registered: " << name;
        EXPECT_EQ(Lower(*registered), Lower(systemDir + file)) << name;
        if (Is64BitWindows()) {
            EXPECT_FALSE(InNative64BitSystem32(file)) << name << " went into the 64-bit system folder";
        }
    }
}

TEST(RunningUnderWow64, TellsA64BitWindowsFromA32BitOne)
{
    EXPECT_EQ(RunningUnderWow64(), Is64BitWindows());
}

} // namespace
} // namespace tessaly::installer
