// The state folder on a real disk: the folder and the files are made owner-only, appends add up,
// names that would leave the folder open nothing, and a folder that cannot be written fails the
// append (so the bet it guards is not entered); a replace makes the whole file or leaves the old one.
#include "platform/posix/state_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tessaly::platform::posix::PosixStateStore;
namespace fs = std::filesystem;

class StateStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tessaly-state-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st
        {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::string dir_;
};

TEST_F(StateStoreTest, AppendsMakeAnOwnerOnlyFolderAndFileAndAddUp)
{
    PosixStateStore store(dir_ + "/state/zephrin");
    ASSERT_TRUE(store.appendDurably(u"bets-20240315.txt", "one\r\n"));
    ASSERT_TRUE(store.appendDurably(u"bets-20240315.txt", "two\r\n"));
    EXPECT_EQ(store.read(u"bets-20240315.txt", 100), "one\r\ntwo\r\n");
    EXPECT_EQ(Mode(dir_ + "/state/zephrin"), 0700u);
    EXPECT_EQ(Mode(dir_ + "/state/zephrin/bets-20240315.txt"), 0600u);
    EXPECT_FALSE(store.read(u"bets-20240315.txt", 5)) << "larger than the cap";
    EXPECT_FALSE(store.read(u"bets-20240316.txt", 100)) << "missing";
}

TEST_F(StateStoreTest, NamesOutsideTheFolderOpenNothing)
{
    PosixStateStore store(dir_ + "/zephrin");
    for (const char16_t* name : {u"../escape.txt", u"..", u"sub/file", u""})
        EXPECT_FALSE(store.appendDurably(name, "x")) << tessaly::ToUtf8(name);
    EXPECT_FALSE(fs::exists(dir_ + "/escape.txt"));
}

TEST_F(StateStoreTest, AFolderThatCannotBeMadeFailsTheAppend)
{
    // A file where the folder should be: no user, root included, can create the folder there.
    {
        std::FILE* f = std::fopen((dir_ + "/state").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    PosixStateStore store(dir_ + "/state/zephrin");
    EXPECT_FALSE(store.appendDurably(u"bets-20240315.txt", "x\r\n"));
    EXPECT_FALSE(store.read(u"bets-20240315.txt", 100));
}

// A replace leaves the new bytes alone in the file (owner-only, nothing of a longer old file
// after them) and no temporary file beside it; one that cannot rename fails and leaves what was
// there, with its temporary file removed.
TEST_F(StateStoreTest, AReplaceMakesTheWholeFileOrLeavesTheOldOne)
{
    PosixStateStore store(dir_ + "/state/zephrin");
    ASSERT_TRUE(store.replaceDurably(u"page-HN60.ref", "a longer first content"));
    ASSERT_TRUE(store.replaceDurably(u"page-HN60.ref", "second"));
    EXPECT_EQ(store.read(u"page-HN60.ref", 100), "second");
    EXPECT_EQ(Mode(dir_ + "/state/zephrin"), 0700u);
    EXPECT_EQ(Mode(dir_ + "/state/zephrin/page-HN60.ref"), 0600u);
    fs::create_directory(dir_ + "/state/zephrin/page-RB60.ref");
    EXPECT_FALSE(store.replaceDurably(u"page-RB60.ref", "x"));
    EXPECT_TRUE(fs::is_directory(dir_ + "/state/zephrin/page-RB60.ref"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ + "/state/zephrin"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"page-HN60.ref", "page-RB60.ref"}))
        << "a temporary file stayed";
    for (const char16_t* name : {u"../escape.ref", u"..", u"sub/file", u""})
        EXPECT_FALSE(store.replaceDurably(name, "x")) << tessaly::ToUtf8(name);
    EXPECT_FALSE(fs::exists(dir_ + "/state/escape.ref"));
}

TEST_F(StateStoreTest, TheFolderComesFromXdgStateHomeOrTheHome)
{
    const std::string oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    EXPECT_EQ(PosixStateStore().location(), tessaly::FromUtf8(dir_ + "/zephrin"));
    ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
    ::setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(PosixStateStore().location(), tessaly::FromUtf8(dir_ + "/.local/state/zephrin"));
    ::setenv("HOME", oldHome.c_str(), 1);
    if (oldState.empty())
        ::unsetenv("XDG_STATE_HOME");
    else
        ::setenv("XDG_STATE_HOME", oldState.c_str(), 1);
}

} // namespace
