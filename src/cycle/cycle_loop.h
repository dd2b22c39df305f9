#pragma once
// The cycle loop (the tick of Timer1), the settlement, the stop rules and run control.

#include "base/text.h"
#include "settlement/settlement.h"
#include "window/form1.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

/// One tick of Timer1: the action of the period clock mark, once per period.
void Timer1_Timer(window::App& app);
/// Settles the issue just drawn against that issue's digits: hit test, ledger, stake stage,
/// record line, stop rules. A step that fails ends the settlement with the settlement's message
/// (in automatic mode automatic mode stops first) and gives false. When the draw is not known
/// yet, the failure text stands in the records box, nothing is booked, and the settlement stays
/// open until its document arrives.
bool SettleDraw(window::App& app);

/// Opens the settlement of the bet just entered on `issue`, with the bet as it was clicked; it
/// falls due at the settlement mark after the issue's draw and books those terms, once.
void OpenBetSettlement(window::App& app, const Text& issue, const window::Form1::ClickedBet& bet);
/// A bet of the bet journal whose settlement is not done: its lottery's feed, its issue, its terms.
struct JournalBet
{
    Text feed;
    Text issue;
    window::Form1::ClickedBet bet;
};
/// At start-up: opens again the settlements of bets entered before the restart and not settled
/// (from the bet journal), each on its own lottery's issue, by that lottery's clock; one
/// already drawn falls due at once.
void ReopenSettlements(window::App& app, const std::vector<JournalBet>& bets);
/// True when an open settlement has fallen due and is not booked: the next stage is not known.
[[nodiscard]] bool SettlementDue(const window::Form1& f, std::int64_t nowMs);
/// The issue that holds the window's bets: its oldest due draw with a bet of ours, else its
/// oldest due draw; empty when none is due.
[[nodiscard]] Text HeldByIssue(const window::Form1& f, std::int64_t nowMs);

/// The stop procedure (the Click of Cmdstop), also run by the stop rules.
void Cmdstop_Click(window::App& app);
/// Starts automatic mode.
void Cmdzidong_Click(window::App& app);
/// One tick of Timer3, the automatic bet trigger: the bet entry at betMark.
void Timer3_Timer(window::App& app);
/// The manual bet entry.
void cmdtest_Click(window::App& app);

void WireCycle(window::App& app);

/// Periods an open settlement may wait for its draw before automatic mode stops.
inline constexpr int kOpenDrawStopPeriods = 5;

/// The shown text of the settlement's failure message, with the moment it failed.
inline constexpr TextView kSettlementFailureText = u"网络有问题或配置未知错误，请检查!";
/// The caption of that message box.
inline constexpr TextView kSettlementFailureTitle = u"提示";
/// The stop line of automatic mode ended by a failed settlement.
inline constexpr TextView kStopSettlementFailed = u" 结算失败已停止自动投注,请检查设置后重新开始. ";
/// The stop line of a stake-sequence entry that is no number ("1,2,,4"), after its number.
using settlement::kStageWithoutNumber;
/// The line of a miss streak past the last entry of the stake sequence.
inline constexpr TextView kSettledNotWritten = u" 期结算记录无法写入投注日志,稍后重试. ";
using settlement::kSequenceRunOut;

/// Seconds from the start of the period of a mark "M:SS" ("0:35" gives 35, "1:11" gives 71);
/// empty when the text is no mark.
[[nodiscard]] std::optional<int> MarkSeconds(TextView mark);

} // namespace tessaly::cycle
