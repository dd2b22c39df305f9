#pragma once
// Entering one bet into the betting page by clicks and key strokes at the calibrated points.

namespace tessaly::window {
struct App;
}

namespace tessaly::automation {

void ClickNumberButton(window::App& app, int index);
/// Makes the main window topmost and clicks once at the free point Tww(10).
void ClickAnyPoint(window::App& app);
void ClickBetButton(window::App& app);
void ClickByCode(window::App& app, char16_t code);
/// The whole bet entry; sets betPlaced when it clicked the bet button.
void EnterBet(window::App& app);

void WireAutomation(window::App& app);

} // namespace tessaly::automation
