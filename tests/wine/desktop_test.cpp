// The point capture's keys, the save dialog's filter, the notifier and the dry run's mark under
// Wine. The keys are pressed with SendInput, which passes through Wine's server as the keyboard
// does; a real key pressed while another X program has the focus never reaches a Wine hot key.
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_safety.h"
#include "wine/wine_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

using winetest::CountingWindow;
using winetest::PumpUntil;

void Key(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

/// The keys of the presses, in their order.
std::vector<CaptureKey> KeysOf(const std::vector<CapturePress>& presses)
{
    std::vector<CaptureKey> keys;
    for (const CapturePress& p : presses)
        keys.push_back(p.key);
    return keys;
}

void Settle()
{
    PumpUntil([] { return false; }, 200);
}

TEST(CaptureKeys, F8AndEscArriveOnlyWhileGrabbedInTheirOrder)
{
    auto keys = Win32CaptureKeys::Open();
    ASSERT_NE(keys, nullptr);
    CountingWindow page(100, 100, 200, 150, L"投注页面");
    ASSERT_TRUE(page.activate());
    Settle();

    // Before the grab the keys are the page's.
    Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    EXPECT_TRUE(keys->takePresses().empty());
    const std::size_t pageKeys = page.keys.size();
    EXPECT_GE(pageKeys, 2U);

    const GrabbedKeys grabbed = keys->grab();
    EXPECT_TRUE(grabbed.take);
    EXPECT_TRUE(grabbed.cancel);
    // One press through the message loop, the next still queued at the poll: one list, in order.
    Key(VK_F8, true);
    Key(VK_F8, false);
    PumpUntil([] { return false; }, 100);
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
    Sleep(100);
    EXPECT_EQ(KeysOf(keys->takePresses()), (std::vector<CaptureKey>{CaptureKey::Take, CaptureKey::Cancel}));
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
    Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    EXPECT_EQ(KeysOf(keys->takePresses()), (std::vector<CaptureKey>{CaptureKey::Cancel, CaptureKey::Take}));
    EXPECT_TRUE(keys->takePresses().empty());

    keys->release();
    Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    EXPECT_TRUE(keys->takePresses().empty()) << "the keys went back to the page";
    EXPECT_GT(page.keys.size(), pageKeys);
}

TEST(CaptureKeys, AKeyHeldDownIsOnePress)
{
    auto keys = Win32CaptureKeys::Open();
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->grab().take);
    // The keyboard's repeat: further presses without a release between them.
    for (int i = 0; i < 5; ++i)
        Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    EXPECT_EQ(KeysOf(keys->takePresses()), std::vector<CaptureKey>{CaptureKey::Take});
    // Released and polled: the next press is a press again, through the loop or at the poll.
    for (bool pump : {true, false}) {
        Key(VK_F8, true);
        Key(VK_F8, true);
        Key(VK_F8, false);
        if (pump)
            Settle();
        else
            Sleep(100);
        EXPECT_EQ(KeysOf(keys->takePresses()), std::vector<CaptureKey>{CaptureKey::Take}) << pump;
    }
}

TEST(CaptureKeys, APressTheLoopHandedOverKeepsThePointersPlaceThen)
{
    auto keys = Win32CaptureKeys::Open();
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->grab().take);
    SetCursorPos(210, 130);
    Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    // The user has moved on before the capture's tick.
    SetCursorPos(420, 260);
    const std::vector<CapturePress> presses = keys->takePresses();
    ASSERT_EQ(presses.size(), 1U);
    EXPECT_EQ(presses[0].at, (PointerPosition{210, 130}));
}

TEST(CaptureKeys, AKeyAnotherProgramHoldsIsLeftAndTheOtherTaken)
{
    // Another holder of Esc, as a program of the desktop would be.
    auto other = Win32StopKey::Open("Escape");
    ASSERT_NE(other.key, nullptr) << other.error;
    auto keys = Win32CaptureKeys::Open();
    ASSERT_NE(keys, nullptr);
    const GrabbedKeys grabbed = keys->grab();
    EXPECT_TRUE(grabbed.take);
    EXPECT_FALSE(grabbed.cancel);
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
    Key(VK_F8, true);
    Key(VK_F8, false);
    Settle();
    EXPECT_EQ(KeysOf(keys->takePresses()), std::vector<CaptureKey>{CaptureKey::Take});
    EXPECT_TRUE(other.key->takeRequest()) << "Esc stayed with its holder";
}

TEST(SaveDialog, TheFilterNamesTheTypeAndItsPatterns)
{
    using namespace std::string_literals;
    EXPECT_EQ(Win32FileDialog::FilterOf(u"CSV (*.csv)"), L"CSV (*.csv)\0*.csv\0All files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(Win32FileDialog::FilterOf(u"文本 (*.txt *.log)"),
              L"文本 (*.txt *.log)\0*.txt;*.log\0All files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(Win32FileDialog::FilterOf(u"anything"), L"All files (*.*)\0*.*\0\0"s);
}

TEST(SaveDialog, TheDialogOpensOverTheOwnerAndACancelIsNoPath)
{
    CountingWindow owner(50, 50, 300, 200, L"Zephrin owner");
    Win32EventLoop loop;
    std::atomic<bool> sawDialog = false;
    std::atomic<bool> modalWhileOpen = false;
    // Another thread finds the dialog of the window's thread and cancels it, as the user would.
    std::thread closer([&] {
        for (int i = 0; i < 100 && !sawDialog; ++i) {
            Sleep(100);
            HWND dialog = nullptr;
            EnumThreadWindows(
                GetWindowThreadProcessId(owner.hwnd(), nullptr),
                [](HWND w, LPARAM out) -> BOOL {
                    wchar_t cls[32]{};
                    GetClassNameW(w, cls, 32);
                    if (std::wstring_view(cls) == L"#32770" && IsWindowVisible(w)) {
                        *reinterpret_cast<HWND*>(out) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&dialog));
            if (dialog != nullptr) {
                sawDialog = GetWindow(dialog, GW_OWNER) == owner.hwnd();
                modalWhileOpen = loop.modalOpen();
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
        }
    });
    Win32FileDialog dialog(owner.hwnd(), loop);
    const auto path = dialog.askSavePath(u"导出记录", u"records.csv", u"CSV (*.csv)");
    closer.join();
    EXPECT_EQ(path, std::nullopt);
    EXPECT_TRUE(sawDialog) << "the dialog was shown, owned by the main window";
    EXPECT_TRUE(modalWhileOpen) << "the loop knew a box was open";
    EXPECT_FALSE(loop.modalOpen());
}

TEST(Marker, TheMarkSitsOnThePointAndTheClickGoesThrough)
{
    CountingWindow page(200, 200, 300, 200, L"投注页面");
    ASSERT_TRUE(page.activate());
    Settle();
    Win32Marker marker;
    marker.show(350, 300, 7);
    const HWND mark = static_cast<HWND>(marker.window());
    ASSERT_NE(mark, nullptr);
    // At once, without the loop running.
    EXPECT_TRUE(IsWindowVisible(mark));
    RECT r{};
    GetWindowRect(mark, &r);
    EXPECT_EQ(r.left, 350 - Win32Marker::kSize / 2);
    EXPECT_EQ(r.top, 300 - Win32Marker::kSize / 2);
    EXPECT_EQ(r.right - r.left, Win32Marker::kSize);
    EXPECT_TRUE(GetWindowLongPtrW(mark, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), page.hwnd()) << "the mark took no focus";
    // A ring with the number in its hole; the page shows in the corners and inside the ring.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(mark, shape), ERROR);
    EXPECT_TRUE(PtInRegion(shape, 14, 2)) << "the ring";
    EXPECT_TRUE(PtInRegion(shape, 14, 14)) << "the number";
    EXPECT_FALSE(PtInRegion(shape, 1, 1)) << "a corner";
    EXPECT_FALSE(PtInRegion(shape, 7, 14)) << "between ring and number";
    DeleteObject(shape);

    // The window guard still sees the page under the mark.
    Win32WindowProbe probe;
    const auto under = probe.topWindowAt(350, 300);
    ASSERT_TRUE(under.has_value());
    EXPECT_EQ(under->title, u"投注页面");

    // A click at the point reaches the page, not the mark.
    SetCursorPos(350, 300);
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    ASSERT_TRUE(PumpUntil([&] { return page.clicks.size() >= 2; }, 3000)) << "the click stayed on the mark";
    EXPECT_EQ(page.clicks[0].screen.x, 350);
    EXPECT_EQ(page.clicks[0].screen.y, 300);

    // The next step moves the same mark; hide takes it off.
    marker.show(400, 320, 8);
    EXPECT_EQ(static_cast<HWND>(marker.window()), mark);
    GetWindowRect(mark, &r);
    EXPECT_EQ(r.left, 400 - Win32Marker::kSize / 2);
    marker.hide();
    EXPECT_FALSE(IsWindowVisible(mark));
}

TEST(Notifier, ABalloonOrAnHonestNo)
{
    Win32Notifier notifier;
    // Whether Wine's desktop has a notification area depends on its explorer: the result must
    // agree with the tray window being there.
    const bool tray = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    const bool shown = notifier.notify(u"自动投注已停止", u"止盈: 盈利已达上限");
    if (!tray && !shown)
        GTEST_SKIP() << "no notification area on this desktop";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(notifier.notify(u"自动投注已停止", u"第二条"));
}

} // namespace
} // namespace tessaly::platform::win32
