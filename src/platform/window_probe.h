#pragma once
// Which program's window lies at a point of the screen, and whether some client holds the
// pointer or the keyboard: the bet entry refuses to click into a window other than the one the
// user calibrated, and to click or type while a grab would take its clicks or keys.

#include "base/text.h"

#include <optional>

namespace tessaly::platform {

/// A top-level window as the desktop names it: its class (WM_CLASS, the window class) and title.
struct TopWindow
{
    Text windowClass;
    Text title;
    friend bool operator==(const TopWindow&, const TopWindow&) = default;
};

/// A grab held by some client (this program included): while it lasts, the pointer's clicks or
/// the keys go to that client, whatever window lies under the pointer or has the focus.
enum class Grab
{
    Nothing,
    Pointer,
    Keyboard,
};

class WindowProbe
{
public:
    virtual ~WindowProbe() = default;
    /// False where the platform cannot tell; no window is then recorded or checked.
    virtual bool available() = 0;
    /// The top-level window that lies at the screen point; none when only the desktop is there.
    virtual std::optional<TopWindow> topWindowAt(int x, int y) = 0;
    /// The grab some client holds now (the pointer's first when both are held); none where the
    /// platform cannot tell. Asking takes nothing from the window that has the pointer or focus.
    virtual Grab grabHeld() { return Grab::Nothing; }
};

class NoWindowProbe final : public WindowProbe
{
public:
    bool available() override { return false; }
    std::optional<TopWindow> topWindowAt(int, int) override { return std::nullopt; }
    static WindowProbe& Instance()
    {
        static NoWindowProbe none;
        return none;
    }
};

} // namespace tessaly::platform
