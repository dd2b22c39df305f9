// Run control: the start and stop buttons of automatic mode, the bet trigger of Timer3 and the
// manual bet entry. Automatic mode is on exactly while Cmdzidong is disabled; Cmdstop and
// Timer3 always change with it.
#include "automation/bet_entry.h"
#include "automation/click_map.h"
#include "automation/page_references.h"
#include "automation/point_capture.h"
#include "chrome/chrome.h"
#include "cycle/actions.h"
#include "cycle/cycle_loop.h"
#include "cycle/operator_safety.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/operator_stop.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::cycle {
namespace {

constexpr TextView kUncheckedQuestion =
    u"投注页面没有可用的核对参照(还没有试点取参照,或坐标点、位置已改变)。\r\n"
    u"没有参照,投注时不能核对页面是否收到投注。\r\n"
    u"是: 本次自动投注不核对页面,每条记录标明\"未核对\"\r\n"
    u"否: 先试点,重新取参照";
constexpr TextView kUncheckedChosenLine = u" 投注页面没有参照,本次自动投注不核对页面(未核对) ";

/// The start button says how the run bets: "未核对" while a run bets without looking at the page.
void ShowBetUnchecked(window::Form1& f)
{
    f.Cmdzidong.setCaption(f.betUnchecked ? u"未核对" : u"自动");
    f.Cmdzidong.setToolTip(f.betUnchecked ? u"本次自动投注不核对投注页面" : u"");
}

} // namespace

void Cmdzidong_Click(window::App& app)
{
    window::Form1& f = app.form;
    // The entries move the pointer: a capture or a point test cannot go on beside them.
    automation::EndPointWork(app);
    // A page that may still hold part of a stopped bet is cleared by the user first.
    ConfirmPageCleared(app);
    // Each run decides afresh whether it bets checked: the references may have come since.
    f.betUnchecked = false;
    if (!automation::PageReferencesUsable(f)) {
        const bool canCapture = app.os.screen.available();
        // Where the screen can be captured the user chooses; No, the safe side, recalibrates.
        if (canCapture &&
            !app.os.dialogs.yesNoBox(Text(kUncheckedQuestion), f.Frame1.caption() + u"自动投注")) {
            automation::Cmdshidian_Click(app);
            return;
        }
        f.betUnchecked = true;
        // The user's choice goes into the records; a platform without capture never checks,
        // and its start button says so.
        if (canCapture)
            WriteStopLine(app, kUncheckedChosenLine, false);
    }
    ShowBetUnchecked(f);
    f.Timer3.setEnabled(true);
    f.Cmdstop.setEnabled(true);
    f.Cmdzidong.setEnabled(false);
    f.winCountAtStart = f.winCount;
    const auto inCorner = [](const window::TextBox& box) {
        const auto point = automation::ParseScreenPoint(box.text());
        return point && safety::InStopCorner(platform::PointerPosition{point->x, point->y});
    };
    // The plan tool's front point still at its "0,0" lies in the fail-safe corner: its click is
    // left out (it would stop the next entry), and the user is told which box to calibrate.
    if (f.Check1.ticked() && inCorner(f.Twj1))
        WriteStopLine(app, kFrontPointNotSet, false);
    // The copy point at its "0,0" copies nothing: every period would bet the plan of the last
    // copy that worked, so the user is told in the same way.
    if (f.Check1.ticked() && inCorner(f.Twj))
        WriteStopLine(app, kCopyPointNotSet, false);
}

void Cmdstop_Click(window::App& app)
{
    window::Form1& f = app.form;
    f.Timer3.setEnabled(false);
    f.betPlaced = false;
    f.betUnchecked = false;
    ShowBetUnchecked(f);
    f.Cmdzidong.setEnabled(true);
    f.Cmdstop.setEnabled(false);
    // Back into the topmost band only while the user works in this window: a stop must not
    // pull the window over the page the user is looking at.
    if (app.os.windowing.isForeground())
        chrome::MakeTopmost(app);
}

void Timer3_Timer(window::App& app)
{
    window::Form1& f = app.form;
    const LocalDateTime now = app.os.clock.now();
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    const std::int64_t nowMs = ToEpochMs(now);
    const std::int64_t previousMs = f.previousBetTickMs;
    f.previousBetTickMs = nowMs;
    if (drawdata::PeriodClockMark(length, now) != f.betMark) {
        // A bet mark that saw no tick (the thread was held across it) is not caught up: the
        // page would get the bet too late. The period's settlement then books no money, since
        // no bet went in.
        const std::optional<int> due = MarkSeconds(f.betMark);
        if (!due || previousMs < 0)
            return;
        // The mark of this period and of the one before: a hold can span a period's end.
        const std::int64_t periodStartMs = drawdata::PeriodStartMs(length, now);
        const std::int64_t periodMs = std::int64_t{length.periodMinutes} * 60'000;
        for (const std::int64_t markMs :
             {periodStartMs - periodMs + *due * 1000LL, periodStartMs + *due * 1000LL}) {
            if (previousMs >= markMs || nowMs < markMs + 1000)
                continue;
            const LocalDateTime at = FromEpochMs(markMs);
            if (RunOncePerPeriod(f, Action::BetTrigger, PeriodKey(f, at)))
                SkipBetOf(f, drawdata::RunningIssueId(length, at));
        }
        return;
    }
    // Behind an open box the period's bet is given up, not put off: a bet entered once the box
    // closed would come late, after the page may have closed the issue. Its draw books no money.
    if (app.os.loop.modalOpen()) {
        if (RunOncePerPeriod(f, Action::BetTrigger, PeriodKey(f, now)))
            SkipBetOf(f, drawdata::RunningIssueId(app));
        return;
    }
    // The entry holds the thread for seconds, so the next tick lies past the mark; the period
    // memory also keeps an entry that returned early from being made twice.
    if (!RunOncePerPeriod(f, Action::BetTrigger, PeriodKey(f, now)))
        return;
    // A fetch, settlement or preparation that the cycle has not seen yet (its tick comes after a
    // box closed or the thread was held) runs first, so the bet carries the new stage; a
    // settlement that fails or stops automatic mode leaves the bet out.
    if (!RunMissedMarks(app, now, f.previousCycleTickMs) || !f.automaticMode())
        return;
    app.os.trace.action(f.betMark);
    // While a settlement is open the stake stage is not known: no bet this period, and the
    // records box says which draw it waits for. A trigger run nested inside a settlement (at
    // its pump after a hit) waits too: the settlement may still prepare the bet again.
    if (SettlementDue(f, ToEpochMs(app.os.clock.now())) || f.settling) {
        SkipBetOf(f, drawdata::RunningIssueId(app));
        // The line names the draw with our bet that holds the stage, not an older draw without one.
        Text waitingFor = HeldByIssue(f, ToEpochMs(app.os.clock.now()));
        if (waitingFor.empty())
            waitingFor = drawdata::LatestIssueId(app, 0).value_or(Text());
        WriteStopLine(app, u" 第" + Right(waitingFor, 4) + Text(kBetHeldForOpenDraw), false);
        return;
    }
    chrome::MakeTopmost(app);
    EnterBetOnce(app);
}

void cmdtest_Click(window::App& app)
{
    EnterBetByHand(app);
}

void WireCycle(window::App& app)
{
    window::Form1& f = app.form;
    f.Timer1.onTimer = [&app] { Timer1_Timer(app); };
    f.Timer3.onTimer = [&app] { Timer3_Timer(app); };
    f.Cmdzidong.onClick = [&app] { Cmdzidong_Click(app); };
    f.Cmdstop.onClick = [&app] { Cmdstop_Click(app); };
    f.cmdtest.onClick = [&app] { cmdtest_Click(app); };
}

} // namespace tessaly::cycle
