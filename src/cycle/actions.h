#pragma once
// Inside the cycle folder: the actions that run at most once per period, and their memory.

#include "base/datetime.h"
#include "base/text.h"

namespace tessaly::window {
class Form1;
}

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

/// True, and the action marked as run, when the action has not yet run in `period`.
[[nodiscard]] bool RunOncePerPeriod(window::Form1& f, Action action, const Text& period);

} // namespace tessaly::cycle
