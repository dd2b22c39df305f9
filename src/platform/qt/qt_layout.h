#pragma once
// Where each control of Form1 sits in the window, in pixels inside its parent.

#include "base/text.h"

#include <optional>

namespace tessaly::platform::qt {

enum class Parent
{
    Window,
    Frame1,
    Frame2,
    Frame3,
    Frame4
};

struct Placement
{
    Parent parent = Parent::Window;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The placement of the control `name` (array element `index`, -1 for none); empty for a
/// control without a place in the window (the timers).
std::optional<Placement> PlacementOf(TextView name, int index);

} // namespace tessaly::platform::qt
