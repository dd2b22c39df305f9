// Zephrin.exe with its Windows services: while it runs, the stop hot key zephrin.ini names is
// its own (nobody else can register the chord), and it is free again once the program ended.
#include "platform/win32/win32_safety.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

TEST(ZephrinServices, TheStopHotKeyOfZephrinIniIsHeldWhileItRuns)
{
    std::string ini = "stopHotkey=Ctrl+Alt+F9\r\n";
    const std::wstring port = winetest::Env(L"TESSALY_SANDBOX_PORT");
    if (!port.empty())
        ini += "drawServiceBaseUrl=https://localhost:" + ToUtf8(FromWide(port)) + "/\r\n";
    ASSERT_NE(Win32StopKey::Open("Ctrl+Alt+F9").key, nullptr) << "the chord is free before";
    winetest::ZephrinInItsFolder zephrin(TESSALY_ZEPHRIN_EXE);
    ASSERT_TRUE(zephrin.start(ini)) << "Zephrin.exe could not be started from a folder of its own";
    const HWND window = zephrin.waitForWindow();
    const bool shown = window != nullptr;
    EXPECT_TRUE(shown) << "Zephrin showed no window";
    if (shown) {
        const auto taken = Win32StopKey::Open("Ctrl+Alt+F9");
        EXPECT_EQ(taken.key, nullptr) << "Zephrin does not hold its stop hot key";
        EXPECT_NE(taken.error.find("已被其它程序占用"), std::string::npos) << taken.error;
        EXPECT_NE(Win32StopKey::Open("Ctrl+Alt+Pause").key, nullptr) << "only the chord zephrin.ini names";
    }
    zephrin.close(window);
    EXPECT_NE(Win32StopKey::Open("Ctrl+Alt+F9").key, nullptr) << "the chord is free after";
}

} // namespace
} // namespace tessaly::platform::win32
