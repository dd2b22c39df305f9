/*
 * Passes window requests to Win32 for the stored main window handle; while that is null, the calls
 * about the main window do nothing or return false or an empty rectangle.
 */
#include "platform/win32/win32_windowing.h"

#include "platform/win32/win32_api.h"

namespace tessaly::platform::win32 {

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

} // namespace tessaly::platform::win32
