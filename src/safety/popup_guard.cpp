#include "safety/popup_guard.h"

#include "window/app.h"

namespace tessaly::safety {

Text PopupOrGrabBeforeStep(window::App& app)
{
    if (app.os.windowing.closeOwnPopups() == platform::OwnPopups::StayedOpen)
        return Text(kOwnPopupOpenReason);
    // Asked after the close: the toolkit's popup lets go of its grab as it closes.
    switch (app.os.probe.grabHeld()) {
    case platform::Grab::Pointer:
        return Text(kPointerGrabbedReason);
    case platform::Grab::Keyboard:
        return Text(kKeyboardGrabbedReason);
    case platform::Grab::Nothing:
        break;
    }
    return {};
}

} // namespace tessaly::safety
