#include "chrome/chrome.h"
#include "window/app.h"

#include <cmath>

namespace tessaly::chrome {

// The toolkit has no thread-wide activation hook. Its mapping: arming sets the window's flag,
// and the dialogs ask CentreMessageBoxProc just before a box shows, which consumes the flag and
// moves the box, the same visible effect as the hook at the box's activation. The main window's
// own activation does not consume it here: centring the main window on itself moves nothing.

void ArmMessageBoxCentring(window::App& app)
{
    if (app.form.msgBoxHookArmed)
        return;
    app.form.msgBoxHookArmed = true;
}

platform::ScreenRect CentreOn(const platform::ScreenRect& main, int boxWidth, int boxHeight)
{
    const double x = (main.right - main.left) / 2.0 + main.left - boxWidth / 2.0;
    const double y = (main.bottom - main.top) / 2.0 + main.top - boxHeight / 2.0;
    // std::nearbyint rounds in the default mode, to nearest with a half to the even integer.
    const int left = static_cast<int>(std::nearbyint(x));
    const int top = static_cast<int>(std::nearbyint(y));
    return platform::ScreenRect{left, top, left + boxWidth, top + boxHeight};
}

std::optional<platform::ScreenRect> CentreMessageBoxProc(window::App& app, int boxWidth, int boxHeight)
{
    if (!app.form.msgBoxHookArmed)
        return std::nullopt;
    app.form.msgBoxHookArmed = false;
    return CentreOn(app.os.windowing.mainWindowRect(), boxWidth, boxHeight);
}

void MakeTopmost(window::App& app)
{
    app.os.windowing.makeTopmost();
}

} // namespace tessaly::chrome
