// The window's own popups and the grabs under Wine: a dropped list of our combo box closes when
// the bet entry asks, and a menu in its modal loop (the loop a context menu runs, inside which a
// timer's entry would run) is seen as a grab of the pointer and, as EndMenu ends it only once
// its loop gets control back, as a popup that stayed open.
#include "platform/win32/win32_safety.h"
#include "platform/win32/win32_windowing.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::PumpUntil;

/// A plain top-level window of this thread, shown.
class OwnWindow
{
public:
    OwnWindow()
    {
        window_ = CreateWindowExW(0, L"STATIC", L"Zephrin", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(window_);
        PumpUntil([] { return false; }, 100);
    }
    ~OwnWindow() { DestroyWindow(window_); }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

TEST(OwnPopups, ADroppedListOfOurComboBoxIsClosed)
{
    OwnWindow top;
    const HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 120,
                                       200, top.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    for (const wchar_t* row : {L"万位定胆", L"千位定胆", L"百位定胆"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 2000));

    Win32Windowing windowing(top.get());
    EXPECT_EQ(windowing.closeOwnPopups(), OwnPopups::Closed);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "closing the list picks nothing";
    EXPECT_EQ(Win32WindowProbe().grabHeld(), Grab::Nothing);
    EXPECT_EQ(windowing.closeOwnPopups(), OwnPopups::NoneOpen);
}

struct InsideTheMenu
{
    Grab grab = Grab::Nothing;
    OwnPopups popups = OwnPopups::NoneOpen;
    bool ran = false;
};
InsideTheMenu* inside = nullptr;

TEST(OwnPopups, AMenuInItsModalLoopHoldsThePointerAndStaysOpenUntilItsLoopEnds)
{
    OwnWindow top;
    Win32Windowing windowing(top.get());
    InsideTheMenu seen;
    inside = &seen;
    // The timer's tick, dispatched by the menu's own loop, as the bet trigger's would be.
    SetTimer(top.get(), 1, 300, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        inside->grab = Win32WindowProbe().grabHeld();
        inside->popups = Win32Windowing(window).closeOwnPopups();
        inside->ran = true;
    });
    // Should EndMenu not end it, the menu goes after 5 s and the test fails instead of hanging.
    SetTimer(top.get(), 2, 5000, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        EndMenu();
    });
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"复制");
    AppendMenuW(menu, MF_STRING, 2, L"粘贴");
    const ULONGLONG opened = GetTickCount64();
    const BOOL picked = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 50, 50, 0, top.get(), nullptr);
    const ULONGLONG heldMs = GetTickCount64() - opened;
    DestroyMenu(menu);
    KillTimer(top.get(), 2);

    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.grab, Grab::Pointer) << "the open menu takes the clicks";
    EXPECT_EQ(seen.popups, OwnPopups::StayedOpen) << "its loop ends only once the entry returns";
    EXPECT_EQ(picked, 0) << "ending the menu picks nothing";
    EXPECT_LT(heldMs, 4000u) << "EndMenu ended the menu once its loop ran again";
    EXPECT_EQ(Win32WindowProbe().grabHeld(), Grab::Nothing);
    EXPECT_EQ(windowing.closeOwnPopups(), OwnPopups::NoneOpen);
    inside = nullptr;
}

} // namespace
} // namespace tessaly::platform::win32
