#pragma once

#include "base/text.h"

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::analysis {

/// Kills or revives a slot of the panel (the Click of Lb(index)).
void Lb_Click(window::App& app, int index);
/// The hover over a slot: the hand cursor and the slot's tooltip.
void Lb_MouseMove(window::App& app, int index);
/// Tracks the cold-to-hot rank of the smallest digit missing from the number set.
void TrackKillRank(window::App& app);
/// The digits 0 .. 9 missing from Texshu, ascending.
[[nodiscard]] Text MissingDigits(const window::Form1& form);

} // namespace tessaly::analysis
