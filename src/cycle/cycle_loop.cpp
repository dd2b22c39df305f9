// The cycle loop: once a second it looks at the period clock mark and runs the action of the
// mark, in this order: "0:03", "0:06", drawFetchMark, settleMark, "0:15", "0:25", "0:26",
// planCopyMark, "0:47".
//
// Design notes (how the loop stays exact when ticks are late, early or doubled):
// - Once per period. Every action remembers the period it last ran in (the lottery's feed and
//   the latest drawn issue). A second tick in the same second, which comes after the thread
//   was held (a slow download, the bet entry, a message box), finds its action done and does
//   nothing, so no draw is fetched or booked twice.
// - No draw goes unsettled. The fetch and the settlement are the two actions the ledger depends
//   on. When no tick started in their mark's second (the thread was held across it, or one tick
//   landed just before the second and the next just after it), the first tick after it in the
//   same period runs the missed action first, fetch before settlement, and then its own mark's
//   action. Every other mark that sees no tick is not caught up: a late free-point click or a
//   late plan copy would do more harm than a missed one. A tick that comes first after start-up
//   catches nothing up, since start-up itself fetched the latest draw, except the settlement of
//   a bet put back from the journal on the issue just drawn.
// - Tick alignment is the event loop's: the real loop delivers ticks a little after the
//   wall-clock second. The loop above does not rely on it.
// - Nothing behind a box. While a message box or an input box of the program is open (its own
//   loop runs the timers), a tick of the loop does nothing at all: no mark runs and none is
//   used up, and the tick is not counted as seen. After the box closes, the fetch, the
//   settlement and the "0:15" preparation whose seconds fell inside the box are caught up by
//   the rule above, within the same period; every other mark of the box's time is lost. The bet
//   trigger is held the same way and a bet whose mark fell inside a box is not entered in that
//   period, so no bet is ever entered late.
// - "0:15" is caught up too, but only before the period's bet: the bet must carry the multiple
//   and the digits of the draw just settled, not those of the stage before.
// - A caught-up settlement that fails ends the tick, as a failing settlement at its own mark does.
// - Boxes without a number at "0:15": a Tyczq that gives no positive number counts as 1 (the
//   stake plan's refresh period), so the digits are renewed at every draw; a Text6 without a
//   number keeps the digits in Text1. Without a Combo1 selection the result light keeps its colour and
//   the external hit check clicks nothing; the timed plan copy still runs.
#include "cycle/cycle_loop.h"

#include "analysis/dynamic_position.h"
#include "analysis/kill_panel.h"
#include "analysis/prediction.h"
#include "automation/bet_entry.h"
#include "automation/plan_copy.h"
#include "base/convert.h"
#include "chrome/chrome.h"
#include "cycle/actions.h"
#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "drawdata/issue_clock.h"
#include "stake/ledger.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <limits>

namespace tessaly::cycle {

namespace {

bool AutomaticMode(const window::Form1& f)
{
    return f.automaticMode();
}

/// The drawn digit at the Combo1 position; empty when Combo1 selects no position.
std::optional<Text> DrawnDigitAtBetPosition(const window::Form1& f)
{
    const int index = f.Combo1.listIndex();
    if (index < 0 || index > 4)
        return std::nullopt;
    return f.latestDigits[static_cast<std::size_t>(index)];
}

void ExternalHitCheck(window::App& app)
{
    const std::optional<Text> digit = DrawnDigitAtBetPosition(app.form);
    if (digit && stake::CheckHit(app.form.Text1.text(), *digit))
        automation::ClickExternalFront(app);
}

void RecordsBoxMark(window::App& app)
{
    if (AutomaticMode(app.form))
        automation::ClickAnyPoint(app);
    stake::ApplyRecordsLimit(app);
}

void ResultLightMark(window::App& app)
{
    window::Form1& f = app.form;
    const std::optional<Text> digit = DrawnDigitAtBetPosition(f);
    if (!digit)
        return;
    f.Shape1.setFillStyle(window::FillStyle::Solid);
    f.Shape1.setFillColor(stake::CheckHit(f.Text1.text(), *digit) ? window::kGreen : window::kBlack);
}

void FetchMark(window::App& app)
{
    window::Form1& f = app.form;
    f.Label2.setCaption(drawdata::FetchLatestDraw(app));
    const Text line = drawdata::FetchHistoryLine(app, 0);
    f.Ttj.setText(line + Text(kCrLf) + f.Ttj.text());
    // The count only grows; after 32767 fetches (three weeks of a one-minute lottery) it
    // starts again at 0 rather than overflow.
    f.fetchCount = f.fetchCount == std::numeric_limits<std::int16_t>::max()
                       ? std::int16_t{0}
                       : static_cast<std::int16_t>(f.fetchCount + 1);
    f.Label25.setCaption(FormatInt(f.fetchCount));
    analysis::TrackKillRank(app);
    analysis::UpdateDynamicDigit(app);
    if (f.Check4.ticked())
        analysis::ExcludeDynamicDigit(app);
}

void PrepareMark(window::App& app)
{
    PrepareNextBet(app);
}

void RestoreMark(window::App& app)
{
    window::Form1& f = app.form;
    if (f.Check4.ticked() && Left(f.Label29.caption(), 1) != f.Label31.caption())
        analysis::RestoreDynamicDigit(app);
    if (AutomaticMode(f))
        automation::ClickAnyPoint(app);
}

void FrontMark(window::App& app)
{
    if (app.form.Check1.ticked())
        ExternalHitCheck(app);
}

void PlanCopyMark(window::App& app)
{
    if (!app.form.Check1.ticked())
        return;
    automation::TimedPlanCopy(app);
    ExternalHitCheck(app);
}

void FreePointMark(window::App& app)
{
    if (AutomaticMode(app.form))
        automation::ClickAnyPoint(app);
}

/// The digits of the bet text: what the bet entry clicks as digits. Blanks, line breaks and
/// any other character are no numbers of the bet and cost nothing.
std::int16_t DigitCountOf(TextView text)
{
    int count = 0;
    for (char16_t c : text) {
        if (IsAsciiDigit(c))
            ++count;
    }
    return static_cast<std::int16_t>(
        std::min(count, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}

void SettleMark(window::App& app)
{
    SettleDraw(app);
}

} // namespace

void PrepareNextBet(window::App& app)
{
    window::Form1& f = app.form;
    f.Label3.setCaption(drawdata::RunningIssueId(app) + u"预测号码：");
    // An open settlement leaves the bet as it was entered: its digits are still to be settled,
    // and the next stage is not known until it books.
    if (SettlementDue(f, ToEpochMs(app.os.clock.now())))
        return;
    PassOverDrawsNotCome(app);
    f.Text4.setText(FormatInt(f.stakeMultiple));
    if (f.Check1.ticked())
        return;
    if (f.missStreak % stake::RefreshPeriod(f) == 0) {
        if (const std::optional<std::int16_t> count = ToInt16(f.Text6.text()))
            f.Text1.setText(analysis::PickBetDigits(app, *count));
    }
    f.Text1.setSelStart(0);
    f.Text1.setSelLength(static_cast<int>(f.Text1.text().size()));
    f.Text1.setFocus();
}

std::optional<int> MarkSeconds(TextView mark)
{
    const std::size_t colon = mark.find(u':');
    if (colon == TextView::npos || colon == 0 || mark.size() - colon != 3)
        return std::nullopt;
    int minutes = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsAsciiDigit(mark[i]) || minutes > 1000)
            return std::nullopt;
        minutes = minutes * 10 + (mark[i] - u'0');
    }
    if (!IsAsciiDigit(mark[colon + 1]) || !IsAsciiDigit(mark[colon + 2]))
        return std::nullopt;
    return minutes * 60 + (mark[colon + 1] - u'0') * 10 + (mark[colon + 2] - u'0');
}

Text PeriodKey(const window::Form1& f, const LocalDateTime& now)
{
    const std::optional<Text> issue = drawdata::LatestIssueId(drawdata::PeriodLengthOf(f), now, 0);
    return f.feedName + u"|" + issue.value_or(Text());
}

bool RunOncePerPeriod(window::Form1& f, Action action, const Text& period)
{
    Text& last = f.cycleActionPeriods[static_cast<std::size_t>(action)];
    if (last == period)
        return false;
    last = period;
    return true;
}

bool RunMissedMarks(window::App& app, const LocalDateTime& now, std::int64_t previousMs)
{
    window::Form1& f = app.form;
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    const std::int64_t nowMs = ToEpochMs(now);
    // A bet put back from the journal on the issue just drawn, at a start-up that came after
    // the settlement's second: its settlement ran in no process that saw the page take the
    // bet, so the first tick runs that one settlement.
    if (previousMs < 0 && f.restoredBet && f.betPlaced &&
        drawdata::LatestIssueId(length, now, 0).value_or(Text()) == f.restoredBet->issue) {
        const std::optional<int> at = MarkSeconds(f.settleMark);
        if (at && drawdata::SecondsIntoPeriod(length, now) > *at &&
            RunOncePerPeriod(f, Action::Settle, PeriodKey(f, now))) {
            app.os.trace.action(f.settleMark);
            if (!SettleDraw(app))
                return false;
        }
    }
    // The fetch and the settlement whose second saw no tick run first, in their order. The
    // period's key is built only for a mark that was missed: most ticks miss none.
    if (previousMs >= 0) {
        const int intoPeriod = drawdata::SecondsIntoPeriod(length, now);
        const std::int64_t periodStartMs = drawdata::PeriodStartMs(length, now);
        const auto missed = [&](const Text& actionMark) {
            const std::optional<int> at = MarkSeconds(actionMark);
            if (!at)
                return false;
            const std::int64_t markMs = periodStartMs + *at * 1000LL;
            return previousMs < markMs && nowMs >= markMs + 1000;
        };
        std::optional<Text> key;
        const auto period = [&]() -> const Text& {
            if (!key)
                key = PeriodKey(f, now);
            return *key;
        };
        if (missed(f.drawFetchMark) && RunOncePerPeriod(f, Action::Fetch, period())) {
            app.os.trace.action(f.drawFetchMark);
            FetchMark(app);
        }
        if (missed(f.settleMark) && RunOncePerPeriod(f, Action::Settle, period())) {
            app.os.trace.action(f.settleMark);
            if (!SettleDraw(app))
                return false;
        }
        const std::optional<int> betAt = MarkSeconds(f.betMark);
        if (missed(u"0:15") && (!betAt || intoPeriod <= *betAt) &&
            RunOncePerPeriod(f, Action::Prepare, period())) {
            app.os.trace.action(u"0:15");
            PrepareMark(app);
        }
    }

    return true;
}

void Timer1_Timer(window::App& app)
{
    window::Form1& f = app.form;
    if (app.os.loop.modalOpen())
        return;
    f.betDigitCount = DigitCountOf(f.Text1.text());
    chrome::ArmMessageBoxCentring(app);

    const LocalDateTime now = app.os.clock.now();
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    const Text mark = drawdata::PeriodClockMark(length, now);
    const Text period = PeriodKey(f, now);

    const std::int64_t nowMs = ToEpochMs(now);
    const std::int64_t previousMs = f.previousCycleTickMs;
    f.previousCycleTickMs = nowMs;

    if (!RunMissedMarks(app, now, previousMs))
        return;
    // Draws still open from earlier marks book as soon as their documents are known.
    SettleOpenDraws(app, false);

    struct Entry
    {
        TextView mark;
        Action action;
        void (*run)(window::App&);
    };
    const Entry schedule[] = {
        {u"0:03", Action::RecordsBox, RecordsBoxMark}, {u"0:06", Action::ResultLight, ResultLightMark},
        {f.drawFetchMark, Action::Fetch, FetchMark},   {f.settleMark, Action::Settle, SettleMark},
        {u"0:15", Action::Prepare, PrepareMark},       {u"0:25", Action::Restore, RestoreMark},
        {u"0:26", Action::Front, FrontMark},           {f.planCopyMark, Action::PlanCopy, PlanCopyMark},
        {u"0:47", Action::FreePoint, FreePointMark},
    };
    for (const Entry& entry : schedule) {
        if (entry.mark != mark)
            continue;
        if (RunOncePerPeriod(f, entry.action, period)) {
            app.os.trace.action(entry.mark);
            entry.run(app);
        }
        return;
    }
}

} // namespace tessaly::cycle
