#pragma once
// The point capture's F8 and Esc taken from the whole X desktop with XGrabKey on the root
// window, on a display connection of its own, so the key events never mix with the toolkit's.
// The grab covers the lock-key combinations (Num Lock, Caps Lock), which the server counts as
// modifiers. Presses are read by polling the connection from the window's thread.

#include "platform/capture_keys.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace tessaly::platform::x11 {

class X11CaptureKeys final : public CaptureKeys
{
public:
    struct Opened
    {
        std::unique_ptr<X11CaptureKeys> keys; ///< empty when there is no display
        std::string error;
    };
    static Opened Open(const char* displayName = nullptr);

    ~X11CaptureKeys() override;
    X11CaptureKeys(const X11CaptureKeys&) = delete;
    X11CaptureKeys& operator=(const X11CaptureKeys&) = delete;

    /// A key another client holds is left to it (the server refuses that grab); the other key
    /// is still taken.
    GrabbedKeys grab() override;
    void release() override;
    std::vector<CapturePress> takePresses() override;

private:
    explicit X11CaptureKeys(_XDisplay* display) : display_(display) {}
    void ungrab(unsigned long keysym);
    bool grabOne(unsigned long keysym);

    _XDisplay* display_;
    bool held_ = false;
    GrabbedKeys grabbed_;
    bool takeDown_ = false; // F8 is down: its repeated presses are no new press
};

} // namespace tessaly::platform::x11
