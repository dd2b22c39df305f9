#pragma once
// The stake sequence, the money unit and the money formulas of the settlement.

#include <cstdint>
#include <optional>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::stake {

/// The Change of Tbts: parse the sequence, refresh the tooltip and the default stop-loss.
void Tbts_Change(window::App& app);

/// Whether the draw's bet counts (flag 1 or 0) and the multiple M = Text4 × Text5.
struct StakeFigures
{
    int flag = 0;
    std::int32_t multiple = 0;
};
/// Empty when Text4 or Text5 is no number or M leaves the 32-bit range.
std::optional<StakeFigures> CurrentStakeFigures(const window::Form1& form);
/// The cost in yuan of a bet of `digits` numbers; empty when it cannot be computed.
std::optional<double> CostOfBet(const window::Form1& form, std::int16_t digits);
/// The net win in yuan of a hit with `digits` numbers; empty when it cannot be computed.
std::optional<double> NetWinOfHit(const window::Form1& form, std::int16_t digits);

/// stakeMultiple = entry missStreak of the sequence; false when the stage has no entry or the
/// entry is no number (stakeMultiple then keeps its value).
bool ApplyStageRule(window::Form1& form);

/// Rewrites Label18 with the profit and its equivalent for `digits` numbers; false (and the
/// label unchanged) when the equivalent cannot be computed.
bool RefreshProfitLabel(window::App& app, std::int16_t digits);

void WireStake(window::App& app);

} // namespace tessaly::stake
