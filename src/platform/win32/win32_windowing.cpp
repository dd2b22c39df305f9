#include "platform/win32/win32_windowing.h"

#include "platform/win32/win32_api.h"

#include <commctrl.h>
#include <cwchar>

namespace tessaly::platform::win32 {
namespace {

bool InMenu(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) &&
           ((info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0 ||
            info.hwndMenuOwner != nullptr);
}

bool IsClass(HWND window, const wchar_t* name)
{
    wchar_t found[32] = {};
    return GetClassNameW(window, found, 32) > 0 && _wcsicmp(found, name) == 0;
}

BOOL CALLBACK CloseDropDown(HWND child, LPARAM closed)
{
    if (IsClass(child, L"ComboBox") && SendMessageW(child, CB_GETDROPPEDSTATE, 0, 0)) {
        SendMessageW(child, CB_SHOWDROPDOWN, FALSE, 0);
        *reinterpret_cast<bool*>(closed) = true;
    }
    return TRUE;
}

BOOL CALLBACK ClosePopupsOf(HWND top, LPARAM closed)
{
    if (IsClass(top, TOOLTIPS_CLASSW) && IsWindowVisible(top)) {
        SendMessageW(top, TTM_POP, 0, 0);
        *reinterpret_cast<bool*>(closed) = true;
    }
    EnumChildWindows(top, CloseDropDown, closed);
    return TRUE;
}

} // namespace

void Win32Windowing::makeTopmost()
{
    if (main_)
        SetWindowPos(static_cast<HWND>(main_), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32Windowing::isForeground()
{
    // Without the null test, a moment with no foreground window would compare null with null and
    // report true.
    return main_ && GetForegroundWindow() == static_cast<HWND>(main_);
}

ScreenSize Win32Windowing::screenSizePx()
{
    return ScreenSize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

ScreenRect Win32Windowing::mainWindowRect()
{
    RECT r{};
    if (!main_ || !GetWindowRect(static_cast<HWND>(main_), &r))
        return {};
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

void Win32Windowing::hideOwnerWindow()
{
    if (!main_)
        return;
    if (HWND owner = GetWindow(static_cast<HWND>(main_), GW_OWNER))
        ShowWindow(owner, SW_HIDE);
}

OwnPopups Win32Windowing::closeOwnPopups()
{
    const DWORD self = GetCurrentThreadId();
    bool closed = false;
    if (InMenu(self)) {
        EndMenu();
        closed = true;
    }
    EnumThreadWindows(self, ClosePopupsOf, reinterpret_cast<LPARAM>(&closed));
    if (InMenu(self))
        return OwnPopups::StayedOpen;
    return closed ? OwnPopups::Closed : OwnPopups::NoneOpen;
}

} // namespace tessaly::platform::win32
