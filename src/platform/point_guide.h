#pragma once
// The small topmost window that guides the point capture ("put the pointer on 倍率 and press
// F8") and the marker that shows a point of the click map on the screen during the point test.
// Both float over every other window and never take a click or the keyboard focus.

#include "base/text.h"

namespace tessaly::platform {

class PointGuide
{
public:
    virtual ~PointGuide() = default;
    /// Shows (or replaces) the guide's message, away from the pointer.
    virtual void showGuide(const Text& message) = 0;
    /// Shows the marker centred on the screen point (x, y) with a short label beside it.
    virtual void showMarker(int x, int y, const Text& label) = 0;
    /// Hides the guide and the marker.
    virtual void hide() = 0;
};

class NoPointGuide final : public PointGuide
{
public:
    void showGuide(const Text&) override {}
    void showMarker(int, int, const Text&) override {}
    void hide() override {}
    static PointGuide& Instance()
    {
        static NoPointGuide none;
        return none;
    }
};

} // namespace tessaly::platform
