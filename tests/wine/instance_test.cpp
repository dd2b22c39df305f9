// The named mutex across two Wine processes.
#include "platform/win32/win32_instance.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::Helper;

// Lock objects in this process compete for one name with a helper process, which signals ready
// only if it got the lock and otherwise exits with code 6. Together the tests cover release by a
// killed process and by a destructor.
TEST(InstanceLockTest, ASecondProcessIsRefusedWhileTheFirstRunsAndAdmittedOnceItDied)
{
    const std::wstring name = winetest::UniqueName(L"Local\\Tessaly.Zephrin.Test");
    const Text lockName(name.begin(), name.end());
    Helper first({L"lock", name});
    ASSERT_TRUE(first.waitReady()) << "the first copy took the lock";

    Win32InstanceLock second(lockName);
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.acquire()) << "asked again, still held elsewhere";

    first.kill(); // a copy that crashed
    // second is still alive here, so a refused lock object must not block later ones.
    Win32InstanceLock third(lockName);
    EXPECT_TRUE(third.acquire());
    EXPECT_TRUE(third.acquire()) << "the holder asking again";
    Win32InstanceLock fourth(lockName);
    // Ownership belongs to the lock object, not to the process or thread. A Windows mutex alone
    // would let its owning thread in again.
    EXPECT_FALSE(fourth.acquire()) << "and now it is this process that holds it";
}

TEST(InstanceLockTest, TheLockEndsWithItsHolder)
{
    const std::wstring name = winetest::UniqueName(L"Local\\Tessaly.Zephrin.Test");
    const Text lockName(name.begin(), name.end());
    {
        // The inner scope ends held before the last helper starts, which must then get the lock.
        Win32InstanceLock held(lockName);
        ASSERT_TRUE(held.acquire());
        Helper other({L"lock", name});
        EXPECT_FALSE(other.waitReady(5000)) << "the other process could not take it";
        EXPECT_EQ(other.finish(), DWORD{6});
    }
    Helper after({L"lock", name});
    EXPECT_TRUE(after.waitReady());
}

} // namespace
} // namespace tessaly::platform::win32
