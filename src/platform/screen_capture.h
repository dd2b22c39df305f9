#pragma once
// The screen's pixels: the bet entry looks at the betting page before and after each click, and
// the calibration keeps what each point looked like.

#include "pagecheck/image.h"

#include <optional>

namespace tessaly::platform {

class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;
    /// False where the platform cannot capture; no page is then checked.
    virtual bool available() = 0;
    /// The pixels of `area`, in the screen pixels of Input::moveTo; none when part of the area
    /// lies off the screen, the area is empty, or the capture failed.
    virtual std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) = 0;
};

class NoScreenCapture final : public ScreenCapture
{
public:
    bool available() override { return false; }
    std::optional<pagecheck::Image> capture(const pagecheck::Rect&) override { return std::nullopt; }
    static ScreenCapture& Instance()
    {
        static NoScreenCapture none;
        return none;
    }
};

} // namespace tessaly::platform
