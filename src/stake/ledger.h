#pragma once
// The results ledger: hits, misses, streaks, profit, and the records box.

#include "base/text.h"
#include "stake/stake_sequence.h"

#include <cstdint>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::stake {

/// True when the drawn digit is one of the digits of the bet text; an empty digit never hits.
[[nodiscard]] bool CheckHit(TextView betText, TextView drawnDigit);

/// The 16-bit counters of the ledger stop at 32767 instead of wrapping to a negative count.
/// Past that a hit rate stays meaningful and a streak keeps reading as "very long"; missStreak,
/// also the stake stage, then lies past the end of any sequence, so the settlement keeps the
/// last multiple until the next hit, as it does for any stage past the last entry.
using settlement::kCounterMax;
/// Adds one to a ledger counter, stopping at kCounterMax (also for winCount of the settlement).
using settlement::CountUp;

/// Hit: hitTotal + 1, hitStreak + 1, missStreak = 0. The money is booked by the settlement
/// after the stage rule.
void BookHit(window::Form1& form);
/// Miss: missTotal + 1, missStreak + 1, hitStreak = 0.
void BookMiss(window::Form1& form);

/// The record line of a settled draw, built from the draw's own document, the hit or miss just
/// booked (with the window's streak), the stake figures and the amount, for the bet in Text1
/// at the row of Combo1.
[[nodiscard]] Text BuildRecordLine(const window::Form1& form, const settlement::DrawPieces& draw, bool hit,
                                   const StakeFigures& figures, double amount);
/// Puts the line on top of the records box.
void WriteRecordLine(window::Form1& form, TextView line);

/// The largest n in 0 .. 100 such that `label` followed by n written with at least two digits
/// occurs in `records` (the text of Text2), as decimal text; "0" when none does.
[[nodiscard]] Text FindMaxStreak(TextView records, TextView label);
/// Label14's caption: the longest hit and miss streaks that the records show.
[[nodiscard]] Text LongestStreaksCaption(TextView records);

/// Label14, the colour of Label18, Label20, and the highlighting of the records box.
void RefreshLedgerLabels(window::App& app);
/// "中:3,挂:1,75.00%": the counts and the hit rate with two decimals (0.00 before any draw).
[[nodiscard]] Text HitRateCaption(std::int16_t hitTotal, std::int16_t missTotal);

/// The DblClick of Label21: profit and the two totals back to 0; streaks, winCount, the
/// records box and the light stay.
void Label21_DblClick(window::App& app);

/// The records-box limit of the "0:03" mark.
void ApplyRecordsLimit(window::App& app);

} // namespace tessaly::stake
