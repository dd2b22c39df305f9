// Runs the real Orvane under Wine from folders whose names hold blanks, "&", "%PATH%", Chinese and
// commands, with our two test components beside it, and checks the outcome the way a user would find
// it: both files in the system folder of 32-bit programs, both registrations run from there, and
// nothing else run.

#include "installer/installer.h"
#include "installer/orvane_win32.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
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

// Folder names that would change an unquoted or re-parsed command: blanks, command characters,
// percent signs around a variable that exists, a "!" pair, Chinese, and commands after "&" that
// would make a folder of their own if the interpreter ever ran them.
const wchar_t* const kHostileFolders[] = {
    L"Tessaly setup & co 安装 (100%) %PATH% !OS!",
    L"x & mkdir OrvaneInjected1 & rem",
    L"y) & (mkdir OrvaneInjected2",
    L"z & mkdir OrvaneInjected3 & %COMSPEC% %OS%",
};

class OrvaneUnderWine : public testing::TestWithParam<const wchar_t*>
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
        folder_ = std::wstring(temp) + GetParam();
        // Orvane runs in a working folder of its own, which must stay empty.
        workDir_ = std::wstring(temp) + L"orvane-work";
        RemoveFolder();
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(workDir_.c_str(), nullptr));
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
        RemoveDirectoryW(workDir_.c_str());
    }

    // Runs Orvane from the folder and waits for it; the time it took.
    std::chrono::steady_clock::duration Run()
    {
        std::wstring line = L"\"" + folder_ + L"\\Orvane.exe\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   workDir_.c_str(), &startup, &process))
            << "error " << GetLastError();
        const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "Orvane did not end";
        return std::chrono::steady_clock::now() - started;
    }

    // Both components are in the system folder as they lie beside Orvane, and registered there.
    void ExpectInstalled()
    {
        const std::wstring systemDir = ExpectedSystemDir();
        for (std::string_view name : kComponentFiles) {
            const std::wstring file = Wide(name);
            // Orvane waited for the registrations: they are done when it ends.
            const std::optional<std::wstring> registered = Registration(file);
            const auto installed = ReadFile(systemDir + file);
            ASSERT_TRUE(installed.has_value()) << "not copied: " << name;
            EXPECT_TRUE(installed == ReadFile(folder_ + L"\\" + file))
                << "not the file beside Orvane: " << name;
            ASSERT_TRUE(registered.has_value()) << "not registered: " << name;
            EXPECT_EQ(Lower(*registered), Lower(systemDir + file)) << name;
            if (Is64BitWindows()) {
                EXPECT_FALSE(InNative64BitSystem32(file)) << name << " went into the 64-bit system folder";
            }
        }
    }

    // Nothing but the copies ran: no folder made by a command hidden in the folder name.
    void ExpectNothingElseRan()
    {
        for (const std::wstring& where : {workDir_, folder_, ExpectedSystemDir()}) {
            for (const wchar_t* made : {L"OrvaneInjected1", L"OrvaneInjected2", L"OrvaneInjected3"})
                EXPECT_FALSE(IsFolder(where + L"\\" + made)) << "a command in the folder name ran";
        }
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((workDir_ + L"\\*").c_str(), &found);
        int entries = 0;
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
                    ++entries;
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        EXPECT_EQ(entries, 0) << "something was made in Orvane's working folder";
    }

    std::wstring folder_;
    std::wstring workDir_;
};

TEST_P(OrvaneUnderWine, InstallsBothComponentsAndRunsNothingElse)
{
    // The three fixed waits come after each command has ended.
    EXPECT_GE(Run(), std::chrono::milliseconds(4300));
    ExpectInstalled();
    ExpectNothingElseRan();
}

// A second run finds both files in place. Without copy /y the minimised interpreter stayed on
// its "Overwrite?" question for ever and the old file stood.
TEST_P(OrvaneUnderWine, ASecondRunOverwritesTheInstalledComponents)
{
    Run();
    const std::wstring systemDir = ExpectedSystemDir();
    for (std::string_view name : kComponentFiles) {
        // An older file in the system folder, different from the one beside Orvane.
        const HANDLE file = CreateFileW((systemDir + Wide(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "old", 3, &written, nullptr);
        CloseHandle(file);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kRegistrations);
    EXPECT_LT(Run(), std::chrono::seconds(30));
    ExpectInstalled();
}

INSTANTIATE_TEST_SUITE_P(HostileFolders, OrvaneUnderWine, testing::ValuesIn(kHostileFolders));

TEST(RunningUnderWow64, TellsA64BitWindowsFromA32BitOne)
{
    EXPECT_EQ(RunningUnderWow64(), Is64BitWindows());
}

} // namespace
} // namespace tessaly::installer
