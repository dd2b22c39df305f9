// The settlement of a draw: the hit test against the bet digits, the booking, the stake stage,
// the money, the record line and the stop rules. A step that fails (a box without a number, a
// stake stage without an entry, no bet position) ends the settlement there: the steps before it
// stay done, the message tells the user, and the next settlement runs normally.
#include "base/convert.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "drawdata/draw_client.h"
#include "stake/ledger.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <limits>

namespace tessaly::cycle {

namespace {

void ShowSettlementFailure(window::App& app)
{
    const Text prompt = Text(kSettlementFailureText) + Text(kCrLf) + FormatDateTime(app.os.clock.now());
    app.os.dialogs.messageBox(prompt, Text(kSettlementFailureTitle), platform::MessageIcon::Information);
}

/// The booking of one settlement after the counters: the stake stage, the amount, the profit
/// label, the record line and, while bets are entered, the stop rules. False at the failing step.
bool BookAndRecord(window::App& app, bool hit, std::int16_t digits)
{
    window::Form1& f = app.form;
    if (!stake::ApplyStageRule(f))
        return false;
    const std::optional<stake::StakeFigures> figures = stake::CurrentStakeFigures(f);
    if (!figures)
        return false;
    const std::optional<double> amount = hit ? stake::NetWinOfHit(f, digits) : stake::CostOfBet(f, digits);
    if (!amount)
        return false;
    f.profit = hit ? f.profit + *amount : f.profit - *amount;
    if (!stake::RefreshProfitLabel(app, digits))
        return false;

    // The summary of the draw once more: after a failed request the line is the new summary as
    // it comes, otherwise the full record line.
    const bool failedBefore = f.fetchFailed;
    const Text summary = drawdata::FetchLatestDraw(app);
    stake::WriteRecordLine(f, failedBefore ? summary
                                           : stake::BuildRecordLine(f, summary, hit, *figures, *amount));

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

void SettleDraw(window::App& app)
{
    window::Form1& f = app.form;
    const std::int16_t digits = f.betDigitCount;
    const int position = f.Combo1.listIndex();
    if (position < 0 || position > 4) {
        ShowSettlementFailure(app);
        return;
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
        return;
    }
    // The labels, the highlighting of the records box and its caret at position 1.
    stake::RefreshLedgerLabels(app);
}

} // namespace tessaly::cycle
