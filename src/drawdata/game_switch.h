#pragma once

namespace tessaly::window {
struct App;
}

namespace tessaly::drawdata {

/// The game switch (the Click of Combo2): empties the history, applies the lottery, fetches
/// the latest draw, resets the log and the prediction header, loads the lottery's settings.
void Combo2_Click(window::App& app);

} // namespace tessaly::drawdata
