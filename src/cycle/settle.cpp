// The settlement of a draw: the hit test against the bet digits, the booking, the stake stage,
// the money, the record line and the stop rules. A step that fails (a box without a number, a
// stake stage without an entry, no bet position) ends the settlement there: the steps before it
// stay done, the message tells the user, and the next settlement runs normally.
//
// Design notes:
// - A failure in automatic mode stops automatic mode before its box shows, with a stop line in
//   the records box: the box waits for the user, and no bet may go on meanwhile unbooked and
//   unchecked by the stop rules.
// - Past the last entry of the stake sequence the bet that was really placed is still booked:
//   its amount comes from the multiple typed (Text4 × Text5), the record line and the stop rules
//   run, and stakeMultiple keeps its value, so the next bet repeats the last multiple. A line in
//   the records box, where the stop reasons stand, tells the user once that the sequence has run
//   out; no box, since a box would hold the run.
#include "base/convert.h"
#include "cycle/actions.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "drawdata/draw_client.h"
#include "stake/ledger.h"
#include "stake/ledger_file.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <limits>

namespace tessaly::cycle {

namespace {

constexpr TextView kDryRecordMark = u"[演练] ";

void ShowSettlementFailure(window::App& app)
{
    // Automatic mode stops before the box opens, and the user is told outside the window:
    // nobody may be watching an automatic run.
    if (app.form.automaticMode()) {
        Cmdstop_Click(app);
        WriteStopLine(app, kStopSettlementFailed, true);
        NotifyRunEnded(app, kStopSettlementFailed);
    }
    const Text prompt = Text(kSettlementFailureText) + Text(kCrLf) + FormatDateTime(app.os.clock.now());
    app.os.dialogs.messageBox(prompt, Text(kSettlementFailureTitle), platform::MessageIcon::Information);
}

/// The booking of one settlement after the counters: the stake stage, the amount, the profit
/// label, the record line and, while bets are entered, the stop rules. False at the failing step.
bool BookAndRecord(window::App& app, bool hit, std::int16_t digits)
{
    window::Form1& f = app.form;
    const bool runOut = stake::StagePastTheEnd(f);
    if (!runOut && !stake::ApplyStageRule(f))
        return false;
    const std::optional<stake::StakeFigures> figures = stake::CurrentStakeFigures(f);
    if (!figures)
        return false;
    const std::optional<Decimal> amount =
        hit ? stake::ExactNetWinOfHit(f, digits) : stake::ExactCostOfBet(f, digits);
    if (!amount)
        return false;
    const std::optional<Decimal> profit = hit ? f.profit.plus(*amount) : f.profit.minus(*amount);
    if (!profit)
        return false;
    f.profit = *profit;
    if (!stake::RefreshProfitLabel(app, digits))
        return false;

    // The summary of the draw once more: after a failed request the line is the new summary as
    // it comes, otherwise the full record line.
    const bool failedBefore = f.fetchFailed;
    const Text summary = drawdata::FetchLatestDraw(app);
    Text line =
        failedBefore ? summary : stake::BuildRecordLine(f, summary, hit, *figures, amount->toDouble());
    // A dry run's bet is booked as usual, and its line says that it was never entered.
    if (f.betPlaced && f.betDry)
        line = Text(kDryRecordMark) + line;
    stake::WriteRecordLine(f, line);
    // The same draw as a row of the day's ledger file; a file that cannot be written costs the
    // row, not the settlement.
    stake::AppendLedgerRow(app, stake::BuildLedgerRow(f, summary, hit, *figures, amount->toDouble(), digits));
    // Once per run-out: at the first stage past the end.
    if (runOut && static_cast<std::size_t>(f.missStreak) == f.stakeSequence.size())
        WriteStopLine(app, kSequenceRunOut, true);

    if (hit) {
        // A click on the stop button may run here and clear betPlaced.
        app.os.loop.pumpEvents();
        if (!f.betPlaced)
            return true;
        // winCount never resets; at its top it stays there rather than overflow.
        if (f.winCount < std::numeric_limits<std::int16_t>::max())
            ++f.winCount;
        return StopRulesAfterHit(app);
    }
    return !f.betPlaced || StopRulesAfterMiss(app);
}

} // namespace

bool SettleDraw(window::App& app)
{
    window::Form1& f = app.form;
    // The draw of a bet given up behind a box is settled without money, whatever happens here.
    const Text period = PeriodKey(f, app.os.clock.now());
    // A bet of an earlier period would have been on this draw; one of this period is still to come.
    const auto earlier = std::erase_if(f.betGivenUpPeriods, [&period](const Text& p) { return p != period; });
    f.betGivenUp = earlier > 0;
    struct GivenUpSettled
    {
        window::Form1& form;
        ~GivenUpSettled() { form.betGivenUp = false; }
    } givenUpSettled{f};
    const std::int16_t digits = f.betDigitCount;
    const int position = f.Combo1.listIndex();
    if (position < 0 || position > 4) {
        ShowSettlementFailure(app);
        return false;
    }
    const bool hit = stake::CheckHit(f.Text1.text(), f.latestDigits[static_cast<std::size_t>(position)]);
    f.Shape1.setFillStyle(window::FillStyle::Solid);
    f.Shape1.setFillColor(hit ? window::kGreen : window::kBlack);
    if (hit)
        stake::BookHit(f);
    else
        stake::BookMiss(f);
    if (!BookAndRecord(app, hit, digits)) {
        ShowSettlementFailure(app);
        return false;
    }
    // The labels, the highlighting of the records box and its caret at position 1.
    stake::RefreshLedgerLabels(app);
    return true;
}

} // namespace tessaly::cycle
