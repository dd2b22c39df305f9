/*
 * Turns a held hot-key press or the pointer's place into a reason text, where empty means go on.
 */
#include "safety/operator_stop.h"

#include "window/app.h"

namespace tessaly::safety {

bool InStopCorner(const platform::PointerPosition& pointer)
{
    return pointer.x >= 0 && pointer.x < 4 && pointer.y >= 0 && pointer.y < 4;
}

Text StopBeforeStep(window::App& app)
{
    if (app.os.stop.takeRequest())
        return Text(kStopHotkeyReason);
    if (InStopCorner(app.os.input.pointer()))
        return Text(kStopCornerReason);
    return {};
}

Text EntryWait(window::App& app, int ms)
{
    if (app.os.stop.sleepUnlessStopped(app.os.loop, ms)) {
        // The wait leaves the press held; untaken, it would stop a later step again.
        app.os.stop.takeRequest();
        return Text(kStopHotkeyReason);
    }
    return {};
}

} // namespace tessaly::safety
