// The clipboard written by another Wine process and read by the adapter.
#include "platform/win32/win32_clipboard.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::Helper;

TEST(ClipboardTest, ReadsTheTextAnotherProcessCopied)
{
    Helper other({L"clip-set", L"1,3,5,7,9 计划"});
    ASSERT_TRUE(other.waitReady());
    Win32Clipboard clipboard;
    EXPECT_EQ(clipboard.text(), Text(u"1,3,5,7,9 计划"));
}

TEST(ClipboardTest, WaitsABoundedTimeForAProcessThatHoldsItOpen)
{
    Helper copier({L"clip-set", L"2,4,6"});
    ASSERT_TRUE(copier.waitReady());
    ASSERT_TRUE(copier.finish());

    {
        Helper holder({L"clip-hold"});
        ASSERT_TRUE(holder.waitReady());
        // The attempts are bounded: the read gives up while the holder still holds the clipboard
        // open (it does until it is told to quit), not once the holder let go.
        Win32Clipboard clipboard(5, 20);
        EXPECT_EQ(clipboard.text(), Text()) << "still held open after every attempt";
        EXPECT_TRUE(holder.running()) << "the holder ended before the read gave up";

        // Released while the reader retries: the text is read after all. The reader retries for
        // a minute, far longer than the holder takes to let go on a loaded machine, and stops
        // at the first attempt that opens the clipboard.
        HANDLE release = CreateThread(
            nullptr, 0,
            [](void* h) -> DWORD {
                Sleep(60);
                static_cast<Helper*>(h)->finish();
                return 0;
            },
            &holder, 0, nullptr);
        Win32Clipboard patient(3000, 20);
        EXPECT_EQ(patient.text(), Text(u"2,4,6"));
        WaitForSingleObject(release, winetest::kOtherProcessMs);
        CloseHandle(release);
    }
}

} // namespace
} // namespace tessaly::platform::win32
