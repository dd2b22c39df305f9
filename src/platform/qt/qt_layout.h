#pragma once
// The window's layout is the model's (window/layout.h); the Qt view uses it by these names.

#include "window/layout.h"

namespace tessaly::platform::qt {

using window::Face;
using window::Look;
using window::Parent;
using window::Placement;
using window::PlacementOf;

} // namespace tessaly::platform::qt
