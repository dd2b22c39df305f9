#pragma once
// The screen's pixels on X11: XGetImage of the root window, converted to RGB through the root
// visual's colour masks, so that any true-colour depth reads the same.

#include "platform/screen_capture.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace tessaly::platform::x11 {

class X11ScreenCapture final : public ScreenCapture
{
public:
    struct Opened
    {
        std::unique_ptr<X11ScreenCapture> capture; ///< empty when the display cannot be read
        std::string error;                         ///< then: why, in words for the user (UTF-8)
    };
    /// Connects to the display (nullptr: $DISPLAY); refuses a root visual without true colour.
    static Opened Open(const char* displayName = nullptr);

    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    bool available() override { return true; }
    std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) override;

private:
    X11ScreenCapture(_XDisplay* display, unsigned long root, int width, int height)
        : display_(display), root_(root), width_(width), height_(height)
    {}

    _XDisplay* display_;
    unsigned long root_;
    int width_;
    int height_;
};

} // namespace tessaly::platform::x11
