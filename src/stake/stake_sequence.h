#pragma once
// The stake sequence, the money unit and the money formulas of the settlement.

#include "base/convert.h"
#include "base/text.h"
#include "settlement/settlement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::stake {

/// The Change of Tbts: parse the sequence, refresh the tooltip and the default stop-loss.
void Tbts_Change(window::App& app);
/// The Change of Text5: with a digit count in Text6, the profit label, then the tooltip of Tbts
/// and Textxia. With Text6 empty it does nothing.
void Text5_Change(window::App& app);
/// The Change of Text6: with Text6 not empty, the profit label only.
void Text6_Change(window::App& app);
/// The Change of Tyczq: a lone "0" becomes "1".
void Tyczq_Change(window::App& app);
/// The prediction refresh period of the "0:15" mark: Tyczq as a 16-bit integer. A text that
/// gives no positive number ("00", an empty box, a negative value) counts as 1, the value the
/// Change of Tyczq puts in place of a lone "0": the digits are then renewed after every draw,
/// and the mark never divides by zero.
[[nodiscard]] std::int16_t RefreshPeriod(const window::Form1& form);
/// The DblClick of Label19: the next money unit, the profit label, and the sequence parsed again.
void Label19_DblClick(window::App& app);

/// The pieces of the sequence text split at every "," (none for an empty text) and the sum of
/// those that convert to 16-bit integers; a piece that does not convert, or whose addition would
/// leave the 16-bit range, adds nothing.
struct ParsedSequence
{
    std::vector<Text> entries;
    std::int16_t sum = 0;
};
ParsedSequence ParseStakeSequence(TextView text);

/// The tooltip of Tbts and Textxia from stakeSum, Text6, Text5 and the unit; both stay as they
/// are when a figure cannot be computed (an empty box, an overflow of Text5 × stakeSum).
void RefreshSequenceFigures(window::App& app);
/// The stop-loss the window sets by itself: just above the cost of the whole sequence,
/// floor(price × digits × (b × S)) + 1 at the unit of `unitDivisor`, b × S (the unit multiple
/// times the sequence's sum) in the counters' 16-bit arithmetic. None for no unit or where b × S
/// leaves that range: the window then leaves its box as it is.
std::optional<std::int64_t> DefaultLowerLimit(std::int16_t unitDivisor, std::int16_t digits,
                                              std::int16_t unitMultiple, std::int16_t stakeSum);

/// The money unit after `caption` in the cycle 厘 → 分 → 角 → 元 → 厘, with its divisor.
struct MoneyUnit
{
    TextView caption;
    std::int16_t divisor;
};
MoneyUnit NextMoneyUnit(TextView caption);
/// The label of the money unit of `divisor` ("厘：" for 1000); empty for a divisor that is none.
Text UnitCaptionOf(std::int16_t divisor);

/// Whether the draw's bet counts (flag 1 or 0) and the multiple M = Text4 × Text5.
using settlement::StakeFigures;
/// Empty when Text4 or Text5 is no number or M leaves the 32-bit range.
[[nodiscard]] std::optional<StakeFigures> CurrentStakeFigures(const window::Form1& form);
/// The cost in yuan of a bet of `digits` numbers, exact; empty when it cannot be computed.
[[nodiscard]] std::optional<Decimal> ExactCostOfBet(const window::Form1& form, std::int16_t digits);
/// The net win in yuan of a hit with `digits` numbers, exact (Tjiangjin read as a decimal);
/// empty when it cannot be computed.
[[nodiscard]] std::optional<Decimal> ExactNetWinOfHit(const window::Form1& form, std::int16_t digits);
/// The figures of a bet entered at the stake `stake` (Text4) and the unit multiplier `unit`
/// (Text5); `placed` false gives flag 0. Empty as CurrentStakeFigures.
[[nodiscard]] std::optional<StakeFigures> StakeFiguresOf(TextView stake, TextView unit, bool placed);
/// The cost and the net win of a bet at the money unit of `unitDivisor` with these figures.
[[nodiscard]] std::optional<Decimal> ExactCostOf(std::int16_t unitDivisor, std::int16_t digits,
                                                 const StakeFigures& figures);
[[nodiscard]] std::optional<Decimal> ExactNetWinOf(const window::Form1& form, std::int16_t unitDivisor,
                                                   std::int16_t digits, const StakeFigures& figures);
/// The same two as floats, for figures that are only shown.
[[nodiscard]] std::optional<double> CostOfBet(const window::Form1& form, std::int16_t digits);
[[nodiscard]] std::optional<double> NetWinOfHit(const window::Form1& form, std::int16_t digits);

/// The profit counted in bets of `digits` numbers at the base multiplier Text5; empty for a
/// divisor of zero or a Text5 that is no 16-bit number. A figure for the label only.
[[nodiscard]] std::optional<double> ProfitEquivalent(const window::Form1& form, const Decimal& profit,
                                                     std::int16_t digits);

/// stakeMultiple = entry missStreak of the sequence; false when the stage has no entry or the
/// entry is no number (stakeMultiple then keeps its value).
[[nodiscard]] bool ApplyStageRule(window::Form1& form);
/// True when the stage (missStreak) lies past the last entry of the sequence.
[[nodiscard]] bool StagePastTheEnd(const window::Form1& form);

/// Rewrites Label18 with the profit and its equivalent for `digits` numbers; false (and the
/// label unchanged) when the equivalent cannot be computed.
bool RefreshProfitLabel(window::App& app, std::int16_t digits);

void WireStake(window::App& app);

} // namespace tessaly::stake
