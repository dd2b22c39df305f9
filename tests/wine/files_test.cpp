// Atomic saves on Wine's file system, interrupted by a hook and by a process that ends mid-save.
#include "platform/win32/win32_files.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::Helper;

// Each test gets its own directory under the system's temp path, saves through Win32Files there
// and then checks both what a reader gets back and what the directory holds. A save is caught
// between writing the temporary file and the replace in two ways: by the beforeRename hook in this
// process, and by a helper process that parks at that same hook and is killed. Either way the old
// contents must still be there.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends its result with a backslash, so the unique name is appended without a
        // separator.
        dir_ = std::wstring(temp) + winetest::UniqueName(L"tessaly-files").substr(0);
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    }
    void TearDown() override
    {
        // Only files directly in the directory are deleted here. RemoveDirectoryW fails on a
        // directory that is not empty, so a test that makes subfolders has to remove them itself.
        for (const auto& name : entries())
            DeleteFileW((dir_ + L"\\" + name).c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    std::vector<std::wstring> entries() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((dir_ + L"\\*").c_str(), &data);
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
    Text file(const wchar_t* name) const
    {
        // wchar_t is 16 bits on Windows, so each unit carries over to a char16_t unchanged.
        const std::wstring p = dir_ + L"\\" + name;
        return Text(p.begin(), p.end());
    }

    std::wstring dir_;
    Win32Files files_;
};

TEST_F(FilesTest, SavesReplaceTheFileAndLeaveNothingElse)
{
    const Text path = file(L"shezhi1.ini");
    ASSERT_TRUE(files_.replaceAtomically(path, "old\r\n"));
    ASSERT_TRUE(files_.replaceAtomically(path, "new\r\n"));
    EXPECT_EQ(files_.readAll(path, 1024), std::string("new\r\n"));
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"shezhi1.ini"});
    // The file holds 5 bytes and the cap is 3: the read gives nothing at all, not the first 3
    // bytes.
    EXPECT_EQ(files_.readAll(path, 3), std::nullopt) << "larger than the cap";
}

TEST_F(FilesTest, ASaveAbandonedBeforeTheReplaceLeavesTheOldFileWhole)
{
    const Text path = file(L"shezhi1.ini");
    ASSERT_TRUE(files_.replaceAtomically(path, "old\r\n"));
    std::optional<std::string> tempSeen;
    // The hook runs once the temporary file is written, and returning false abandons the save. If
    // it never ran, tempSeen would stay empty and the check below would fail.
    files_.beforeRename = [&](const Text& temp) {
        tempSeen = files_.readAll(temp, 1024);
        return false;
    };
    EXPECT_FALSE(files_.replaceAtomically(path, "new\r\n"));
    EXPECT_EQ(tempSeen, std::string("new\r\n")) << "the temporary file was complete";
    EXPECT_EQ(files_.readAll(path, 1024), std::string("old\r\n"));
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"shezhi1.ini"});
}

TEST_F(FilesTest, AProcessThatDiesMidSaveLeavesTheOldFileWhole)
{
    const Text path = file(L"shezhi 2.ini");
    ASSERT_TRUE(files_.replaceAtomically(path, "old\r\n"));
    {
        // The helper signals ready from inside its own beforeRename, so the kill lands after the
        // write and before the replace. The directory listing is not checked here, because a
        // killed process cannot delete its temporary file.
        Helper saver({L"save", dir_ + L"\\shezhi 2.ini", L"new"});
        ASSERT_TRUE(saver.waitReady()) << "the other process is between write and replace";
        saver.kill();
    }
    EXPECT_EQ(files_.readAll(path, 1024), std::string("old\r\n"));
}

TEST_F(FilesTest, AFirstSaveMakesTheMissingFolders)
{
    const Text path = file(L"a\\b\\zephrin.ini");
    ASSERT_TRUE(files_.replaceAtomically(path, "x=1"));
    EXPECT_EQ(files_.readAll(path, 1024), std::string("x=1"));
    // Deepest first, since each folder must be empty before it can be removed.
    DeleteFileW((dir_ + L"\\a\\b\\zephrin.ini").c_str());
    RemoveDirectoryW((dir_ + L"\\a\\b").c_str());
    RemoveDirectoryW((dir_ + L"\\a").c_str());
}

TEST_F(FilesTest, TheFoldersAreTheProgramsAndTheUsers)
{
    const std::wstring programDir = winetest::ProgramDir();
    EXPECT_EQ(files_.programDir(), Text(programDir.begin(), programDir.end()));
    EXPECT_TRUE(files_.userConfigDir().ends_with(u"\\Zephrin"));
    EXPECT_TRUE(files_.isWritableDir(Text(dir_.begin(), dir_.end())));
    EXPECT_FALSE(files_.isWritableDir(file(L"missing")));
    EXPECT_EQ(files_.join(u"C:\\x", u"y.ini"), Text(u"C:\\x\\y.ini"));
}

} // namespace
} // namespace tessaly::platform::win32
