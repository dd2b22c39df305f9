#pragma once
// Inside the cycle folder: the actions that run at most once per period, and their memory.

#include "base/datetime.h"
#include "base/text.h"

namespace tessaly::window {
class Form1;
struct App;
} // namespace tessaly::window

namespace tessaly::cycle {

/// Index into Form1::cycleActionPeriods.
enum class Action
{
    RecordsBox,
    ResultLight,
    Fetch,
    Settle,
    Prepare,
    Restore,
    Front,
    PlanCopy,
    FreePoint,
    BetTrigger,
};

/// The period a tick falls into: the lottery's feed and the latest drawn issue.
[[nodiscard]] Text PeriodKey(const window::Form1& f, const LocalDateTime& now);

/// The fetch, the settlement and the "0:15" preparation of this period whose marks passed since
/// the cycle's tick at `previousMs` (none before the first tick), in their order; false when the
/// settlement failed. Run by the cycle's tick and by the bet trigger before it enters a bet.
bool RunMissedMarks(window::App& app, const LocalDateTime& now, std::int64_t previousMs);

/// Books the open settlements whose draws are known, oldest first, and stops at the first that is
/// not; `atSettleMark` is true for the settlement of the mark itself.
/// False when a booking failed (its box was shown).
bool SettleOpenDraws(window::App& app, bool atSettleMark);

/// Marks the bet of `issue` on the lottery's feed as not entered: its settlement books no money.
void SkipBetOf(window::Form1& f, const Text& issue);
/// True, and the mark taken away, when the bet of `issue` on the feed was skipped.
[[nodiscard]] bool TakeSkippedBet(window::Form1& f, const Text& issue);

/// The preparation of "0:15": the issue label, the stake multiple into Text4 and new bet digits
/// when due. While a settlement is open only the label changes: the stage is not known yet.
void PrepareNextBet(window::App& app);

/// At the preparation of the next bet: the draws of the window's lottery without a bet of ours
/// that fell due, were asked for and did not come are passed over, each with its line.
void PassOverDrawsNotCome(window::App& app);

/// True, and the action marked as run, when the action has not yet run in `period`.
[[nodiscard]] bool RunOncePerPeriod(window::Form1& f, Action action, const Text& period);

} // namespace tessaly::cycle
