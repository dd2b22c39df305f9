// The stop hot key and the window probe under Wine: the chord pressed with SendInput reaches the
// stop signal, in a wait of the bet entry (which runs nothing else meanwhile) and outside one
// (through the message loop); the probe names a window of our own at a point.
//
// Wine sees only the input that passes through its own server: SendInput does, so the hot key is
// tested from there; a press on the X display while another X program has the keyboard focus is
// not delivered to any Wine hot key, and is not tested.
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_safety.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

using winetest::CountingWindow;
using winetest::PumpUntil;

/// Presses and releases the chord Ctrl+Alt+<vk> as the keyboard would.
void PressChord(WORD vk)
{
    const WORD keys[] = {VK_CONTROL, VK_MENU, vk};
    INPUT input[6]{};
    for (int i = 0; i < 3; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i];
        input[5 - i].type = INPUT_KEYBOARD;
        input[5 - i].ki.wVk = keys[i];
        input[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, input, sizeof(INPUT));
}

TEST(StopHotKey, ChordsAreReadAsOnTheOtherDesktops)
{
    const struct
    {
        const char* text;
        std::optional<HotKeyChord> chord;
    } cases[] = {
        {"Ctrl+Alt+Pause", HotKeyChord{MOD_CONTROL | MOD_ALT, VK_PAUSE}},
        {"ctrl+ALT+Pause", HotKeyChord{MOD_CONTROL | MOD_ALT, VK_PAUSE}},
        {"Control+Shift+F12", HotKeyChord{MOD_CONTROL | MOD_SHIFT, VK_F12}},
        {"Super+Scroll_Lock", HotKeyChord{MOD_WIN, VK_SCROLL}},
        {"Alt+q", HotKeyChord{MOD_ALT, 'Q'}},
        {"Ctrl+Alt+Escape", HotKeyChord{MOD_CONTROL | MOD_ALT, VK_ESCAPE}},
        {"F24", HotKeyChord{0, VK_F24}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Hyper+Pause", std::nullopt},
        {"Ctrl+Alt+NoSuchKey", std::nullopt},
        {"Ctrl+F25", std::nullopt},
        {"Ctrl+F0", std::nullopt},
        {"Ctrl+#", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHotKeyChord(c.text), c.chord) << c.text;
}

TEST(StopHotKey, AnUnknownOrTakenChordIsToldInWords)
{
    const auto unknown = Win32StopKey::Open("Ctrl+Alt+Nope");
    EXPECT_EQ(unknown.key, nullptr);
    EXPECT_NE(unknown.error.find("Ctrl+Alt+Nope"), std::string::npos);

    const auto first = Win32StopKey::Open("Ctrl+Alt+F11");
    ASSERT_NE(first.key, nullptr) << first.error;
    const auto second = Win32StopKey::Open("Ctrl+Alt+F11");
    EXPECT_EQ(second.key, nullptr);
    EXPECT_EQ(second.error, "紧急停止键 Ctrl+Alt+F11 已被其它程序占用。");
}

TEST(StopHotKey, APressEndsTheEntrysWaitAtOnceAndNothingElseRuns)
{
    auto opened = Win32StopKey::Open("Ctrl+Alt+Pause");
    ASSERT_NE(opened.key, nullptr) << opened.error;
    Win32StopKey& key = *opened.key;
    int handled = 0;
    key.setHandler([&handled] { ++handled; });
    Win32EventLoop loop;
    bool posted = false;
    loop.post([&posted] { posted = true; });
    CountingWindow window(40, 40, 120, 80, L"Tessaly safety");
    ASSERT_TRUE(window.activate());
    PumpUntil([] { return false; }, 100);

    // Nothing pressed: the whole time.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(key.sleepUnlessStopped(loop, 300));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));

    loop.post([&posted] { posted = true; });
    std::thread presser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PressChord(VK_PAUSE);
    });
    t0 = std::chrono::steady_clock::now();
    const bool stopped = key.sleepUnlessStopped(loop, 8000);
    const auto took = std::chrono::steady_clock::now() - t0;
    presser.join();
    EXPECT_TRUE(stopped);
    EXPECT_LT(took, std::chrono::milliseconds(4000)) << "the press ended the wait";
    EXPECT_FALSE(posted) << "no event ran in the wait";
    EXPECT_EQ(handled, 0) << "a press taken by the wait is not handled again";
    EXPECT_TRUE(window.keys.empty()) << "no key message was dispatched in the wait";
    EXPECT_TRUE(key.takeRequest());
    EXPECT_FALSE(key.takeRequest()) << "a request is taken once";
    // The wait found the request of before it.
    PressChord(VK_PAUSE);
    PumpUntil([&handled] { return handled > 0; }, 3000);
    EXPECT_TRUE(key.sleepUnlessStopped(loop, 3000));
}

TEST(StopHotKey, APressOutsideAWaitArrivesThroughTheMessageLoop)
{
    auto opened = Win32StopKey::Open("Ctrl+Alt+Pause");
    ASSERT_NE(opened.key, nullptr) << opened.error;
    int handled = 0;
    opened.key->setHandler([&handled] { ++handled; });
    EXPECT_FALSE(opened.key->takeRequest());
    PressChord(VK_PAUSE);
    ASSERT_TRUE(PumpUntil([&handled] { return handled > 0; }, 3000)) << "no WM_HOTKEY reached the loop";
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(opened.key->takeRequest());
    // Another chord (Ctrl+Alt+F10) is nobody's stop.
    PressChord(VK_F10);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(opened.key->takeRequest());
}

TEST(WindowProbe, NamesTheTopLevelWindowAtAPoint)
{
    Win32WindowProbe probe;
    EXPECT_TRUE(probe.available());
    CountingWindow page(300, 200, 200, 150, L"投注页面 Tessaly");
    // A child control inside: the probe still names the top-level window.
    HWND child = CreateWindowExW(0, L"BUTTON", L"child", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, page.hwnd(),
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    PumpUntil([] { return false; }, 200);

    const auto atPage = probe.topWindowAt(450, 300);
    ASSERT_TRUE(atPage.has_value());
    EXPECT_EQ(atPage->windowClass, u"TessalyCountingWindow");
    EXPECT_EQ(atPage->title, u"投注页面 Tessaly");
    EXPECT_EQ(probe.topWindowAt(330, 225), atPage) << "on the child control";

    // Another window over it takes the point.
    CountingWindow other(400, 250, 200, 150, L"Another program");
    PumpUntil([] { return false; }, 200);
    const auto atOther = probe.topWindowAt(450, 300);
    ASSERT_TRUE(atOther.has_value());
    EXPECT_EQ(atOther->title, u"Another program");
    EXPECT_EQ(probe.topWindowAt(320, 290), atPage) << "beside the other one";
    DestroyWindow(child);
}

} // namespace
} // namespace tessaly::platform::win32
