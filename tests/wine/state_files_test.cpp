// The bet journal's folder and the ledger's files on Wine's file system: what a killed program
// wrote is there for the next one, the folder is made on demand and a reader holding the journal
// open does not stop an append, no name reaches outside the folder, a user folder with Chinese in
// its name works, and the ledger's rows are on the disk as appended.
#include "platform/win32/win32_data_files.h"
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <shlobj.h>

namespace tessaly::platform::win32 {
namespace {

/// A fresh folder under the temporary one, removed with everything in it afterwards.
class TempFolder
{
public:
    explicit TempFolder(const wchar_t* stem)
    {
        wchar_t temp[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + winetest::UniqueName(stem);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    Text text() const { return FromWide(path_); }
    /// The names in a folder, "." and ".." left out.
    static std::vector<std::wstring> Entries(const std::wstring& dir)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return names;
    }

private:
    static void Remove(const std::wstring& dir)
    {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring p = dir + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(p);
                else
                    DeleteFileW(p.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(dir.c_str());
    }
    std::wstring path_;
};

/// The file's bytes as the disk has them, read without the adapters.
std::optional<std::string> OnDisk(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

/// Runs the state writer (a program of its own, killed at its end) and returns its exit code.
std::optional<DWORD> RunWriter(const std::wstring& folder, const std::wstring& name, const std::wstring& line)
{
    const std::wstring exe = winetest::ProgramDir() + L"\\tessaly_wine_state_writer.exe";
    std::wstring command = L"\"" + exe + L"\" \"" + folder + L"\" " + name + L" " + line;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    CloseHandle(pi.hThread);
    std::optional<DWORD> code;
    if (WaitForSingleObject(pi.hProcess, 20'000) == WAIT_OBJECT_0) {
        DWORD c = 0;
        if (GetExitCodeProcess(pi.hProcess, &c))
            code = c;
    } else {
        TerminateProcess(pi.hProcess, 99);
    }
    CloseHandle(pi.hProcess);
    return code;
}

TEST(StateStore, WhatAKilledProgramAppendedIsReadByTheNextOne)
{
    // A user folder with Chinese in its name: every path is wide from end to end.
    TempFolder temp(L"tessaly-state");
    const std::wstring folder = temp.path() + L"\\用户 张三\\Zephrin";
    EXPECT_EQ(RunWriter(folder, L"journal-20261222-0751.txt", L"issue=20261222-0751;bet=3"), 7U);
    EXPECT_EQ(RunWriter(folder, L"journal-20261222-0751.txt", L"issue=20261222-0751;placed"), 7U);

    Win32StateStore store(FromWide(folder));
    EXPECT_TRUE(store.exists(u"journal-20261222-0751.txt"));
    EXPECT_EQ(store.read(u"journal-20261222-0751.txt", 4096),
              std::string("issue=20261222-0751;bet=3\nissue=20261222-0751;placed\n"));
    EXPECT_EQ(OnDisk(folder + L"\\journal-20261222-0751.txt"),
              std::string("issue=20261222-0751;bet=3\nissue=20261222-0751;placed\n"))
        << "the file is where its wide name says";
    EXPECT_EQ(TempFolder::Entries(folder), std::vector<std::wstring>{L"journal-20261222-0751.txt"})
        << "no temporary file is left behind";
}

TEST(StateStore, AppendsLandInAFolderMadeOnDemandAndReadBackWhole)
{
    // Two levels that do not exist yet: the first append makes both.
    TempFolder temp(L"tessaly-state");
    const std::wstring folder = temp.path() + L"\\user\\Zephrin";
    Win32StateStore store(FromWide(folder));
    EXPECT_FALSE(store.exists(u"bets-20261222.txt"));
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000), std::nullopt);
    ASSERT_TRUE(store.appendDurably(u"bets-20261222.txt", "first\r\n"));
    ASSERT_TRUE(store.appendDurably(u"bets-20261222.txt", "second\r\n"));
    EXPECT_TRUE(store.exists(u"bets-20261222.txt"));
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000), std::optional<std::string>("first\r\nsecond\r\n"));
    // A file larger than the caller takes is none, not a cut piece of it.
    EXPECT_EQ(store.read(u"bets-20261222.txt", 10), std::nullopt);
    // Another program reading the journal at the same time does not stop an append.
    HANDLE reader = CreateFileW((folder + L"\\bets-20261222.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(store.appendDurably(u"bets-20261222.txt", "third\r\n"));
    CloseHandle(reader);
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000),
              std::optional<std::string>("first\r\nsecond\r\nthird\r\n"));
}

// A replace leaves the new bytes alone in the file and no temporary file beside it; one over a
// folder fails, with its temporary file removed and the folder as it was.
TEST(StateStore, AReplaceMakesTheWholeFileOrLeavesTheOldOne)
{
    TempFolder temp(L"tessaly-state");
    const std::wstring folder = temp.path() + L"\\user\\Zephrin";
    Win32StateStore store(FromWide(folder));
    ASSERT_TRUE(store.replaceDurably(u"page-HN60.ref", "a longer first content"));
    ASSERT_TRUE(store.replaceDurably(u"page-HN60.ref", "second"));
    EXPECT_EQ(store.read(u"page-HN60.ref", 1000), std::optional<std::string>("second"));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\page-RB60.ref").c_str(), nullptr));
    EXPECT_FALSE(store.replaceDurably(u"page-RB60.ref", "x"));
    std::vector<std::wstring> names = TempFolder::Entries(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"page-HN60.ref", L"page-RB60.ref"}))
        << "a temporary file stayed";
    for (const Text name : {u"", u"..", u"..\\escape.ref", u"sub/x.ref", u"C:x.ref"})
        EXPECT_FALSE(store.replaceDurably(name, "x")) << ToUtf8(name);
}

TEST(StateStore, OnlyPlainNamesOfItsFolderAndFailuresAreReported)
{
    TempFolder temp(L"tessaly-state");
    Win32StateStore store(temp.text() + u"\\Zephrin");
    for (const Text name : {u"", u".", u"..", u"..\\escape.txt", u"../escape.txt", u"sub/x.txt", u"C:x.txt",
                            u"journal.txt:stream"}) {
        EXPECT_FALSE(store.appendDurably(name, "x\n")) << ToUtf8(name);
        EXPECT_FALSE(store.exists(name)) << ToUtf8(name);
    }
    EXPECT_EQ(TempFolder::Entries(temp.path()), std::vector<std::wstring>{}) << "nothing was made anywhere";

    // A file where the folder should be: the append says it failed.
    const std::wstring blocker = temp.path() + L"\\blocked";
    HANDLE file =
        CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    Win32StateStore blocked(FromWide(blocker));
    EXPECT_FALSE(blocked.appendDurably(u"journal.txt", "x\n"));
    EXPECT_EQ(blocked.read(u"journal.txt", 4096), std::nullopt);
    // Without a folder nothing can be kept.
    Win32StateStore none{Text()};
    EXPECT_FALSE(none.appendDurably(u"journal.txt", "x\n"));
}

TEST(StateStore, LivesInTheLocalAppDataFolder)
{
    wchar_t local[MAX_PATH]{};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    EXPECT_EQ(Win32StateStore().location(), FromWide(std::wstring(local) + L"\\Zephrin"));
}

TEST(DataFiles, LedgerRowsAreOnTheDiskAsAppended)
{
    TempFolder temp(L"tessaly-ledger");
    Win32DataFiles data(temp.text() + u"\\数据\\Zephrin");
    const Text path = data.join(data.dataDir(), u"ledger-2026-12-22.csv");
    const std::wstring wide = temp.path() + L"\\数据\\Zephrin\\ledger-2026-12-22.csv";
    ASSERT_EQ(path, FromWide(wide));

    ASSERT_TRUE(data.append(path, "issue,hit\r\n")) << "the folders are made";
    ASSERT_TRUE(data.append(path, "20261222-0751,中\r\n"));
    EXPECT_EQ(OnDisk(wide), std::string("issue,hit\r\n20261222-0751,中\r\n"));
    EXPECT_EQ(data.readAll(path, 4096), OnDisk(wide));
    EXPECT_EQ(data.readTail(path, 6), std::string(",中\r\n"));
    EXPECT_EQ(data.readTail(path, 1000), OnDisk(wide)) << "all of a shorter file";

    // A torn last row is cut away; the next row follows the whole ones.
    ASSERT_TRUE(data.append(path, "20261222-07"));
    ASSERT_TRUE(data.truncate(path, 11 + 19));
    ASSERT_TRUE(data.append(path, "20261222-0752,挂\r\n"));
    EXPECT_EQ(OnDisk(wide), std::string("issue,hit\r\n20261222-0751,中\r\n20261222-0752,挂\r\n"));
}

TEST(DataFiles, FailuresAreReportedAndTheFolderIsTheRoamingOne)
{
    TempFolder temp(L"tessaly-ledger");
    Win32DataFiles data(temp.text());
    const Text missing = data.join(data.dataDir(), u"none.csv");
    EXPECT_EQ(data.readTail(missing, 10), std::nullopt);
    EXPECT_EQ(data.readAll(missing, 10), std::nullopt);
    EXPECT_FALSE(data.truncate(missing, 0));
    // A folder where the file should be, and a file where a folder should be.
    EXPECT_FALSE(data.append(data.dataDir(), "row\r\n"));
    EXPECT_EQ(data.readTail(data.dataDir(), 10), std::nullopt);
    ASSERT_TRUE(data.append(data.join(data.dataDir(), u"plain"), "x"));
    EXPECT_FALSE(data.append(data.join(data.dataDir(), u"plain\\ledger.csv"), "row\r\n"));

    wchar_t roaming[MAX_PATH]{};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)));
    EXPECT_EQ(Win32DataFiles().dataDir(), FromWide(std::wstring(roaming) + L"\\Zephrin"));
}

} // namespace
} // namespace tessaly::platform::win32
