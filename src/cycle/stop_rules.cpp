// The stop rules: the profit limits, the planned number of winning bets, and the repeats of the
// drawn digit during a losing streak (Check3). Every rule that fires writes its line on top of
// the records box; a stop is the stop procedure of the stop button.
//
// Design note: the stop lines carry the time of day as H:MM:SS and the date and time as
// yyyy/m/d H:MM:SS, the forms of the settlement's message.
#include "cycle/stop_rules.h"

#include "base/convert.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "drawdata/history.h"
#include "stake/ledger.h"
#include "window/app.h"

namespace tessaly::cycle {

void WriteStopLine(window::App& app, TextView message, bool withDate)
{
    const LocalDateTime now = app.os.clock.now();
    Text line = FormatTimeOfDay(now) + Text(message);
    if (withDate)
        line += FormatDateTime(now);
    stake::WriteRecordLine(app.form, line);
}

namespace {

/// A rule's stop: the stop procedure and the rule's line; when it ends automatic mode, the user
/// is told outside the window as well.
void StopByRule(window::App& app, TextView message, bool withDate)
{
    const bool wasAutomatic = app.form.automaticMode();
    Cmdstop_Click(app);
    WriteStopLine(app, message, withDate);
    if (wasAutomatic)
        NotifyRunEnded(app, message);
}

} // namespace

bool StopRulesAfterHit(window::App& app)
{
    window::Form1& f = app.form;
    const std::optional<Decimal> upper = Decimal::Parse(f.Textshang.text());
    if (!upper)
        return false;
    if (f.profit.compare(*upper) >= 0) {
        StopByRule(app, kStopUpperLimit, true);
    }
    const std::optional<std::int16_t> planned = ToInt16(f.Txtcishu.text());
    if (!planned)
        return false;
    // In 32-bit arithmetic: the count still to go may lie outside the 16-bit range.
    const int target = static_cast<int>(*planned) + f.winCountAtStart;
    f.Label23.setCaption(FormatInt(target - f.winCount));
    if (f.winCount >= target) {
        StopByRule(app, kStopPlannedCount, false);
    }
    f.Tgua.setText(u"");
    return true;
}

bool StopRulesAfterMiss(window::App& app, TextView drawnDigit)
{
    window::Form1& f = app.form;
    const std::optional<Decimal> lower = Decimal::Parse(f.Textxia.text());
    const std::optional<Decimal> floor = lower ? Decimal().minus(*lower) : std::nullopt;
    if (!floor)
        return false;
    if (f.profit.compare(*floor) <= 0) {
        StopByRule(app, kStopLowerLimit, true);
    }
    const int position = f.Combo1.listIndex();
    if (position < 0 || position > 4)
        return false;
    f.Tgua.setText(f.Tgua.text() + Text(drawnDigit));
    if (!f.Check3.ticked())
        return true;

    Text trail = f.Tgua.text();
    const std::size_t n = trail.size();
    const std::size_t k = drawdata::qucong(trail).size();
    if (n == 2 && k == 1) {
        WriteStopLine(app, kTwoRepeatsStakeBack, true);
        f.missStreak = 0;
        f.hitStreak = 0;
        const std::optional<std::int16_t> first =
            f.stakeSequence.empty() ? std::nullopt : ToInt16(f.stakeSequence.front());
        if (!first)
            return false;
        f.stakeMultiple = *first;
    } else if (n == 3 && k == 1) {
        StopByRule(app, kStopThreeRepeats, true);
    } else if (n == 4 && k == 2) {
        StopByRule(app, kStopTwoTwoPattern, true);
    }
    return true;
}

bool StopRulesOnProfit(window::App& app)
{
    window::Form1& f = app.form;
    const std::optional<Decimal> upper = Decimal::Parse(f.Textshang.text());
    const std::optional<Decimal> lower = Decimal::Parse(f.Textxia.text());
    const std::optional<Decimal> floor = lower ? Decimal().minus(*lower) : std::nullopt;
    if (!upper || !floor)
        return false;
    if (f.profit.compare(*upper) >= 0)
        StopByRule(app, kStopUpperLimit, true);
    else if (f.profit.compare(*floor) <= 0)
        StopByRule(app, kStopLowerLimit, true);
    return true;
}

} // namespace tessaly::cycle
