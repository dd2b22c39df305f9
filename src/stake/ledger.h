#pragma once
// The results ledger: hits, misses, streaks, profit, and the records box.

#include "base/text.h"
#include "stake/stake_sequence.h"

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::stake {

/// True when the drawn digit occurs in the bet text; an empty digit never hits.
bool CheckHit(TextView betText, TextView drawnDigit);

void BookHit(window::Form1& form);
void BookMiss(window::Form1& form);

/// The record line of a settled draw built from the draw summary (the issue line), the hit or
/// miss just booked, the stake figures and the amount.
Text BuildRecordLine(const window::Form1& form, const Text& summary, bool hit, const StakeFigures& figures,
                     double amount);
/// Puts the line on top of the records box.
void WriteRecordLine(window::Form1& form, TextView line);

/// Label14, the colour of Label18, Label20, and the highlighting of the records box.
void RefreshLedgerLabels(window::App& app);

/// The records-box limit of the "0:03" mark.
void ApplyRecordsLimit(window::App& app);

} // namespace tessaly::stake
