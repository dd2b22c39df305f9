#pragma once
// Which program's window lies at a point of the screen: the bet entry refuses to click into a
// window other than the one the user calibrated.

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

class WindowProbe
{
public:
    virtual ~WindowProbe() = default;
    /// False where the platform cannot tell; no window is then recorded or checked.
    virtual bool available() = 0;
    /// The top-level window that lies at the screen point; none when only the desktop is there.
    virtual std::optional<TopWindow> topWindowAt(int x, int y) = 0;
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
