#pragma once
// The stop rules, run inside the settlement while bets are being entered.

#include "base/text.h"
#include "settlement/settlement.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

using settlement::kStopLowerLimit;
using settlement::kStopPlannedCount;
using settlement::kStopThreeRepeats;
using settlement::kStopUpperLimit;
using settlement::kTwoRepeatsStakeBack;
/// The bet trigger skipped a period: a settlement is still open (its draw has not arrived).
inline constexpr TextView kBetHeldForOpenDraw = u" 期开奖号码未取到,待结算后自动继续投注";
/// A draw without a bet of ours whose document had not come when the next bet was prepared, or
/// when a later draw was booked: it is passed over (booked later it would move the stage under a
/// bet prepared without it, or book out of issue order), its streak and stage never count.
inline constexpr TextView kDrawPassedOver =
    u" 期开奖号码在下一期投注前未取到,该期已跳过,不计入连中连挂与倍投";
/// Automatic mode stopped: the open draw stayed unavailable for kOpenDrawStopPeriods periods.
inline constexpr TextView kStopOpenDraw = u" 期开奖号码多期未取到,已停止自动投注,请检查key值与网络.";
/// Automatic mode started in external plan mode with the front point (Twj1) in the corner.
inline constexpr TextView kCopyPointNotSet = u" 外接复制点(复制)未设置,计划不会更新,请先校准该点 ";
inline constexpr TextView kFrontPointNotSet = u" 外接最前点(最前)未设置,不点击,请先校准该点 ";
using settlement::kStopTwoTwoPattern;

/// The rules after a hit (winCount already counted). False when a limit box holds no number:
/// the settlement then fails at that rule and the rules after it do not run.
[[nodiscard]] bool StopRulesAfterHit(window::App& app);
/// The rules after a miss against the drawn digit at the bet position; false as above.
[[nodiscard]] bool StopRulesAfterMiss(window::App& app, TextView drawnDigit);
/// The two profit limits alone, whichever way the profit went: after a draw whose bets did not
/// all go one way, and after another lottery's bet, which moves no streak. False as above.
[[nodiscard]] bool StopRulesOnProfit(window::App& app);

/// A stop record line on top of the records box: the time of day, the message and, unless
/// `withDate` is false, the date and time.
void WriteStopLine(window::App& app, TextView message, bool withDate);

} // namespace tessaly::cycle
