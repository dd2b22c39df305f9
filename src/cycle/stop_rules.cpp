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
    if (settlement::ReachesUpperLimit(f.profit, *upper))
        StopByRule(app, kStopUpperLimit, true);
    const std::optional<std::int16_t> planned = ToInt16(f.Txtcishu.text());
    if (!planned)
        return false;
    const int toGo = settlement::WinsToGo(f.winCount, f.winCountAtStart, *planned);
    f.Label23.setCaption(FormatInt(toGo));
    if (toGo <= 0)
        StopByRule(app, kStopPlannedCount, false);
    f.Tgua.setText(u"");
    return true;
}

bool StopRulesAfterMiss(window::App& app, TextView drawnDigit)
{
    window::Form1& f = app.form;
    const std::optional<Decimal> lower = Decimal::Parse(f.Textxia.text());
    if (!lower || !Decimal().minus(*lower))
        return false;
    if (settlement::ReachesLowerLimit(f.profit, *lower))
        StopByRule(app, kStopLowerLimit, true);
    const int position = f.Combo1.listIndex();
    if (position < 0 || position > 4)
        return false;
    f.Tgua.setText(f.Tgua.text() + Text(drawnDigit));
    if (!f.Check3.ticked())
        return true;
    switch (settlement::SameNumberRule(f.Tgua.text())) {
    case settlement::SameNumber::StakeBack:
        WriteStopLine(app, kTwoRepeatsStakeBack, true);
        return settlement::StakeBack(f.hitStreak, f.missStreak, f.stakeMultiple, f.stakeSequence);
    case settlement::SameNumber::ThreeRepeats:
        StopByRule(app, kStopThreeRepeats, true);
        break;
    case settlement::SameNumber::TwoTwoPattern:
        StopByRule(app, kStopTwoTwoPattern, true);
        break;
    case settlement::SameNumber::None:
        break;
    }
    return true;
}

bool StopRulesOnProfit(window::App& app)
{
    window::Form1& f = app.form;
    const std::optional<Decimal> upper = Decimal::Parse(f.Textshang.text());
    const std::optional<Decimal> lower = Decimal::Parse(f.Textxia.text());
    if (!upper || !lower || !Decimal().minus(*lower))
        return false;
    if (settlement::ReachesUpperLimit(f.profit, *upper))
        StopByRule(app, kStopUpperLimit, true);
    else if (settlement::ReachesLowerLimit(f.profit, *lower))
        StopByRule(app, kStopLowerLimit, true);
    return true;
}

} // namespace tessaly::cycle
