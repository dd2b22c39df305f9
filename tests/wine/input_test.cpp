// SendInput clicks and keys, counted by a small Win32 window.
#include "platform/input.h"
#include "platform/win32/win32_input.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::CountingWindow;
using winetest::PumpUntil;

// Input is sent through Win32Input to a real window that records what reaches it, and each test
// then pumps messages until the expected number has arrived or 3 seconds are over. The window has
// to be activated first, because keys go to the window with the focus. The records are compared in
// order, so a lost, extra or swapped event shows up.
TEST(InputTest, ClicksLandAtThePointerInTheWindow)
{
    Win32Input input;
    CountingWindow window(100, 120, 400, 300);
    ASSERT_TRUE(window.activate());
    // All three points lie inside the window, which spans 100 to 500 across and 120 to 420 down.
    const POINT targets[] = {{150, 170}, {301, 222}, {480, 400}};
    for (const POINT& p : targets) {
        input.moveTo(p.x, p.y);
        EXPECT_EQ(input.pointer(), (PointerPosition{p.x, p.y}));
        input.leftClick();
    }
    ASSERT_TRUE(PumpUntil([&] { return window.clicks.size() >= 6; }, 3000)) << window.clicks.size();
    // Calibrated points are physical pixels: the process declared itself aware of each monitor's DPI.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    // The wait above stops at 6 or more, so this catches extra events and also guards the indexing
    // below.
    ASSERT_EQ(window.clicks.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // Each click gives a down and then an up: event 3 is the up of targets[1], at (301, 222).
        EXPECT_EQ(window.clicks[i].down, i % 2 == 0);
        EXPECT_EQ(window.clicks[i].screen.x, targets[i / 2].x);
        EXPECT_EQ(window.clicks[i].screen.y, targets[i / 2].y);
    }
    EXPECT_TRUE(input.takeSentAll());
}

TEST(InputTest, AClickLandsWhereItWasMovedThoughThePointerWentBackSince)
{
    Win32Input input;
    CountingWindow window(100, 120, 400, 300);
    ASSERT_TRUE(window.activate());
    input.moveTo(301, 222);
    input.leftClick();
    input.moveTo(150, 170);
    // A loaded desktop handles a motion of the previous point late: the pointer is back there.
    SetCursorPos(301, 222);
    input.leftClick();
    ASSERT_TRUE(PumpUntil([&] { return window.clicks.size() >= 4; }, 3000)) << window.clicks.size();
    ASSERT_EQ(window.clicks.size(), 4u);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(window.clicks[i].screen.x, 150) << i;
        EXPECT_EQ(window.clicks[i].screen.y, 170) << i;
    }
}

TEST(InputTest, DigitsBackspaceAndCtrlAArriveAsVirtualKeys)
{
    Win32Input input;
    CountingWindow window(100, 120, 400, 300);
    ASSERT_TRUE(window.activate());
    auto press = [&](int vk) {
        input.keyDown(vk);
        input.keyUp(vk);
    };
    press(kVk0 + 6);
    press(kVk0 + 0);
    press(kVkBack);
    input.keyDown(kVkControl);
    press(kVkA);
    input.keyUp(kVkControl);
    // Five keys, each with a down and an up, make 10 events.
    ASSERT_TRUE(PumpUntil([&] { return window.keys.size() >= 10; }, 3000)) << window.keys.size();
    std::vector<std::pair<int, bool>> downs;
    for (const auto& k : window.keys)
        if (k.down)
            downs.emplace_back(k.vk, k.ctrlHeld);
    // Virtual key codes of digits and letters equal their ASCII codes. Control counts as held in
    // its own down event.
    const std::vector<std::pair<int, bool>> expected{
        {'6', false}, {'0', false}, {VK_BACK, false}, {VK_CONTROL, true}, {'A', true}};
    EXPECT_EQ(downs, expected);
    // Only the first two are compared, since Backspace and Ctrl+A can produce control characters
    // after them.
    EXPECT_EQ(window.chars.substr(0, 2), L"60") << "the digits type digits";
    EXPECT_TRUE(input.takeSentAll());
}

} // namespace
} // namespace tessaly::platform::win32
