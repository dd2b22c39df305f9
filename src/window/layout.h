#pragma once
// Where each control of Form1 sits in the window, in pixels at 96 DPI inside its parent (15 twips
// to the pixel), and how it looks where the design gives it a look of its own. Every view places
// the controls from this one table.

#include "base/text.h"

#include <optional>

namespace tessaly::window {

enum class Parent
{
    Window,
    Frame1,
    Frame2,
    Frame3,
    Frame4
};

/// The face of a control's text: the window's own, or the brush face of the motto.
enum class Face
{
    Window,
    Kai
};

/// How a control looks beyond what its model properties say. This is the window's design, set
/// once per control; no rule of the program changes it.
struct Look
{
    Face face = Face::Window;
    /// The content sits in the middle of the control, whatever the model's alignment (a slot's
    /// digit on its circle).
    bool centred = false;
    /// Lies above the controls of its parent made before it (the digits over their circles,
    /// the bright motto over its shadow).
    bool raised = false;
};

struct Placement
{
    Parent parent = Parent::Window;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Look look = {};
};

/// The placement of the control `name` (array element `index`, -1 for none); empty for a
/// control without a place in the window (the timers).
std::optional<Placement> PlacementOf(TextView name, int index);

} // namespace tessaly::window
