#pragma once
// The screen's pixels on Windows: BitBlt from the screen into a 32-bit top-down bitmap of our
// own, read with GetDIBits. In physical pixels, as the input's points are (see
// DeclarePerMonitorDpiAwareness).

#include "platform/screen_capture.h"

namespace tessaly::platform::win32 {

class Win32ScreenCapture final : public ScreenCapture
{
public:
    /// Declares the DPI awareness (see Win32Input) once.
    Win32ScreenCapture();
    bool available() override { return true; }
    /// Any area on the virtual screen (all monitors); none for one that leaves it.
    std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) override;
};

} // namespace tessaly::platform::win32
