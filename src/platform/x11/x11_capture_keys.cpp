#include "platform/x11/x11_capture_keys.h"

#include "platform/x11/x11_error_trap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <array>

namespace tessaly::platform::x11 {

namespace {

// Every combination of the lock modifiers, so the keys are taken whatever lock is on.
constexpr std::array<unsigned, 4> kLockMasks = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr std::array<KeySym, 2> kKeys = {XK_F8, XK_Escape};

} // namespace

X11CaptureKeys::Opened X11CaptureKeys::Open(const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return {nullptr, "no X display: the point capture goes by the pointer's rest alone"};
    // Without auto-repeat detection a held F8 would arrive as many presses; ask the server not
    // to send the repeated releases, so each physical press is one KeyPress.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    return {std::unique_ptr<X11CaptureKeys>(new X11CaptureKeys(display)), {}};
}

X11CaptureKeys::~X11CaptureKeys()
{
    release();
    XCloseDisplay(display_);
}

bool X11CaptureKeys::grabOne(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0)
        return false;
    const Window root = DefaultRootWindow(display_);
    ErrorTrap trap(display_);
    for (unsigned mask : kLockMasks)
        XGrabKey(display_, code, mask, root, True, GrabModeAsync, GrabModeAsync);
    if (trap.failed()) {
        // Another program holds it: give back what we got of it.
        ungrab(keysym);
        return false;
    }
    return true;
}

GrabbedKeys X11CaptureKeys::grab()
{
    if (held_)
        return grabbed_;
    grabbed_.take = grabOne(XK_F8);
    grabbed_.cancel = grabOne(XK_Escape);
    XSelectInput(display_, DefaultRootWindow(display_), KeyPressMask | KeyReleaseMask);
    // Presses from before the grab belong to nobody here.
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
    }
    takeDown_ = false;
    held_ = grabbed_.take || grabbed_.cancel;
    return grabbed_;
}

void X11CaptureKeys::ungrab(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0)
        return;
    ErrorTrap trap(display_);
    const Window root = DefaultRootWindow(display_);
    for (unsigned mask : kLockMasks)
        XUngrabKey(display_, code, mask, root);
    trap.failed();
}

void X11CaptureKeys::release()
{
    if (!held_)
        return;
    if (grabbed_.take)
        ungrab(XK_F8);
    if (grabbed_.cancel)
        ungrab(XK_Escape);
    grabbed_ = {};
    held_ = false;
    takeDown_ = false;
}

std::vector<CapturePress> X11CaptureKeys::takePresses()
{
    // Each press keeps where the pointer was on the root window when the key went down.
    std::vector<CapturePress> presses;
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (!held_ || (e.type != KeyPress && e.type != KeyRelease))
            continue;
        const KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
        if (sym == XK_F8) {
            // A held key repeats: as presses alone where the server detects the repeat, else as
            // a release and a press of the same time. Only the press after a true release counts.
            if (e.type == KeyRelease) {
                if (XPending(display_) > 0) {
                    XEvent next;
                    XPeekEvent(display_, &next);
                    if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode &&
                        next.xkey.time == e.xkey.time) {
                        XNextEvent(display_, &next);
                        continue;
                    }
                }
                takeDown_ = false;
            } else if (!takeDown_) {
                takeDown_ = true;
                presses.push_back({CaptureKey::Take, {e.xkey.x_root, e.xkey.y_root}});
            }
        } else if (sym == XK_Escape && e.type == KeyPress) {
            presses.push_back({CaptureKey::Cancel, {e.xkey.x_root, e.xkey.y_root}});
        }
    }
    return presses;
}

} // namespace tessaly::platform::x11
