#pragma once
// The main window's place among the desktop's windows, on Windows.

#include "platform/windowing.h"

#include <functional>

namespace tessaly::platform::win32 {

class Win32Windowing final : public Windowing
{
public:
    /// `mainWindow`: the main window's HWND (set later by the view when null).
    explicit Win32Windowing(void* mainWindow = nullptr) : main_(mainWindow) {}
    void setMainWindow(void* mainWindow) { main_ = mainWindow; }

    void makeTopmost() override;
    bool isForeground() override;
    /// The primary screen, in physical pixels (the process is per-monitor DPI aware).
    ScreenSize screenSizePx() override;
    ScreenRect mainWindowRect() override;
    /// Hides the hidden owner window of the main window, if it has one.
    void hideOwnerWindow() override;
    /// The tiled backdrop belongs to the Win32 view, which hands it over here; none without it.
    void setBackdrop(std::function<bool()> attach) { backdrop_ = std::move(attach); }
    bool attachStakeBoxBackdrop() override { return backdrop_ && backdrop_(); }
    /// The popups of this thread: its menu (EndMenu), the drop-down lists of its combo boxes
    /// (CB_SHOWDROPDOWN) and its tooltips (TTM_POP). A menu runs a modal loop of its own, which
    /// ends only once it gets control back: a menu still open after EndMenu (an entry run from
    /// inside its loop) stayed open, and its clicks would go into the menu.
    OwnPopups closeOwnPopups() override;

private:
    void* main_;
    std::function<bool()> backdrop_;
};

} // namespace tessaly::platform::win32
