#pragma once
// What the program asks of the desktop's window manager.

namespace tessaly::platform {

struct ScreenRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenSize
{
    int width = 0;
    int height = 0;
};

/// What closing the program's own popups found.
enum class OwnPopups
{
    NoneOpen,   ///< none was open
    Closed,     ///< one or more were open, and all are closed now
    StayedOpen, ///< one would not close: a click or key would still go into it
};

class Windowing
{
public:
    virtual ~Windowing() = default;
    /// Puts the main window into the topmost band without moving or resizing it.
    virtual void makeTopmost() = 0;
    /// True when the desktop's foreground window is the main window.
    virtual bool isForeground() = 0;
    /// The screen size in pixels.
    virtual ScreenSize screenSizePx() = 0;
    /// The main window's rectangle on the screen.
    virtual ScreenRect mainWindowRect() = 0;
    /// Hides the window the platform creates as owner of the application's windows; nothing to
    /// do where the platform has no such window.
    virtual void hideOwnerWindow() = 0;
    /// Paints the tiled picture behind the stake box's text (purely visual); false when the
    /// platform cannot, and the box then keeps its plain background.
    virtual bool attachStakeBoxBackdrop() = 0;
    /// Closes the program's own open menus, drop-down lists and tooltips. While a toolkit's popup
    /// is open it takes the pointer and the keyboard, so a click meant for the betting page would
    /// go into it. A platform without popups of its own has none to close.
    virtual OwnPopups closeOwnPopups() { return OwnPopups::NoneOpen; }
};

} // namespace tessaly::platform
