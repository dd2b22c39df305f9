// The state folder on Wine's file system: the bet journal's appends land in a folder made on
// demand, read back whole, and no name reaches outside the folder.
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

class StateStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH, temp);
        parent_ = std::wstring(temp) + winetest::UniqueName(L"tessaly-state");
        // Two levels that do not exist yet: the first append makes both.
        folder_ = parent_ + L"\\user\\Zephrin";
    }
    void TearDown() override
    {
        DeleteFileW((folder_ + L"\\bets-20261222.txt").c_str());
        DeleteFileW((parent_ + L"\\user\\outside.txt").c_str());
        RemoveDirectoryW(folder_.c_str());
        RemoveDirectoryW((parent_ + L"\\user").c_str());
        RemoveDirectoryW(parent_.c_str());
    }
    std::wstring parent_, folder_;
};

TEST_F(StateStoreTest, AppendsLandInAFolderMadeOnDemandAndReadBackWhole)
{
    Win32StateStore store(FromWide(folder_));
    EXPECT_FALSE(store.exists(u"bets-20261222.txt"));
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000), std::nullopt);
    ASSERT_TRUE(store.appendDurably(u"bets-20261222.txt", "first\r\n"));
    ASSERT_TRUE(store.appendDurably(u"bets-20261222.txt", "second\r\n"));
    EXPECT_TRUE(store.exists(u"bets-20261222.txt"));
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000), std::optional<std::string>("first\r\nsecond\r\n"));
    // A file larger than the caller takes is none, not a cut piece of it.
    EXPECT_EQ(store.read(u"bets-20261222.txt", 10), std::nullopt);
    // Another program reading the journal at the same time does not stop an append.
    HANDLE reader = CreateFileW((folder_ + L"\\bets-20261222.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(store.appendDurably(u"bets-20261222.txt", "third\r\n"));
    CloseHandle(reader);
    EXPECT_EQ(store.read(u"bets-20261222.txt", 1000),
              std::optional<std::string>("first\r\nsecond\r\nthird\r\n"));
}

TEST_F(StateStoreTest, OnlyPlainNamesOfTheFolderAreOpened)
{
    Win32StateStore store(FromWide(folder_));
    for (const char16_t* name : {u"", u".", u"..", u"..\\outside.txt", u"../outside.txt", u"C:outside.txt"}) {
        EXPECT_FALSE(store.appendDurably(name, "x")) << ToUtf8(name);
        EXPECT_FALSE(store.exists(name)) << ToUtf8(name);
    }
    EXPECT_EQ(GetFileAttributesW((parent_ + L"\\user\\outside.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Without a folder nothing can be kept.
    Win32StateStore none{Text()};
    EXPECT_FALSE(none.appendDurably(u"bets-20261222.txt", "x"));
    // The default folder is the user's local application data.
    EXPECT_TRUE(Win32StateStore().location().ends_with(u"\\Zephrin"));
}

} // namespace
} // namespace tessaly::platform::win32
