#pragma once
// Entering one bet into the betting page by clicks and key strokes at the calibrated points.
//
// Everything runs on the window's thread and blocks it: the waits are plain sleeps that let no
// event run. One entry owns the pointer from start to end; while it runs, every other operation
// of this subsystem that would move the pointer does nothing (see Form1::betEntryRunning).

#include "base/text.h"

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

/// The click codes of a bet text: trimmed, every "10" made "A", then every "11" made "B",
/// then the blanks removed ("0 10" gives "0A", "110" gives "1A", "11" gives "B").
[[nodiscard]] Text BetCodes(TextView betText);
/// The multiplier typed into the field: the exact product of Text4 and Text5 as plain digits;
/// empty when either box is empty or not a number, or the product is no whole number >= 0.
[[nodiscard]] Text MultiplierDigits(TextView text4, TextView text5);

void WireAutomation(window::App& app);

} // namespace tessaly::automation
