#include "program/operator_safety.h"

#include "automation/click_map.h"
#include "cycle/cycle_loop.h"
#include "cycle/operator_safety.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "safety/window_guard.h"
#include "stake/ledger_file.h"
#include "window/app.h"

#include <map>
#include <utility>
#include <vector>

namespace tessaly::program {
namespace {

Text UnitCaptionOf(std::int16_t divisor)
{
    switch (divisor) {
    case 1:
        return u"元：";
    case 10:
        return u"角：";
    case 100:
        return u"分：";
    case 1000:
        return u"厘：";
    default:
        return {};
    }
}

} // namespace

void WireSafety(window::App& app)
{
    window::Form1& f = app.form;
    // The record follows the save: the same moment the user confirms the calibrated points.
    f.CmdSave.onClick = [&app, save = std::move(f.CmdSave.onClick)] {
        if (save)
            save();
        // The old record stays when the new one cannot be written: the user must know, since
        // the next entry is then checked against the window of an earlier save.
        if (!safety::RecordWindowGuard(app, automation::ParseScreenPoint(app.form.Tok.text())))
            cycle::WriteStopLine(app, safety::kGuardNotSavedNote, true);
    };
    app.os.stop.setHandler([&app] { cycle::StopHotkey_Pressed(app); });
}

void RestoreSafetyState(window::App& app)
{
    window::Form1& f = app.form;
    if (app.deploy.dryRun)
        f.Check5.setValue(1);
    // Still to be settled: the bet on the running issue and the bet on the issue just drawn,
    // whose settlement has not run in this process (a start-up past its mark catches it up at
    // the first tick). Oldest first, so the newest bet wins.
    // An issue with a ledger row or a settled line was booked by the process before: it is
    // neither put back nor opened again, and the draw just made is not settled a second time.
    const auto booked = [&app](const Text& feed, const Text& issue) {
        return safety::SettledLineHolds(app, feed, issue) || stake::LedgerHoldsIssue(app, feed, issue);
    };
    std::vector<Text> unsettled;
    if (const auto drawn = drawdata::LatestIssueId(app, 0)) {
        if (booked(f.feedName, *drawn))
            f.lastSettledKey = f.feedName + u"|" + *drawn;
        else
            unsettled.push_back(*drawn);
    }
    unsettled.push_back(drawdata::RunningIssueId(app));
    safety::RestoreFromJournal(app, unsettled);

    // Every bet the journal holds with its terms and no settlement, on any lottery, is booked
    // against its own issue's draw, also one whose draw stayed unavailable across the restart.
    // The days read are today's and yesterday's: a settlement may wait across midnight.
    const Date today = app.os.clock.now().date;
    const std::vector<Text> days{drawdata::IssueId(AddDays(today, -1), 1), drawdata::IssueId(today, 1),
                                 drawdata::RunningIssueId(app)};
    std::vector<cycle::JournalBet> bets;
    // Each bet's settled line follows its ledger row: a kill between the two leaves a row more
    // than the settled lines that say theirs was written, and that row is the first open bet's.
    std::map<std::pair<Text, Text>, int> bookedAhead;
    for (const safety::JournalEntry& e : safety::UnsettledBets(app, days)) {
        const auto [ahead, first] = bookedAhead.try_emplace({e.lottery, e.issue}, 0);
        if (first)
            ahead->second = stake::LedgerRowsOf(app, e.lottery, e.issue) -
                            safety::SettledWithRowOf(app, e.lottery, e.issue);
        if (ahead->second > 0) {
            --ahead->second;
            continue;
        }
        window::Form1::ClickedBet bet;
        bet.digits = e.digits;
        bet.position = e.position;
        bet.row = e.row;
        bet.stake = e.stake;
        bet.unit = e.unit;
        for (char16_t c : e.digits)
            bet.digitCount = static_cast<std::int16_t>(bet.digitCount + (IsAsciiDigit(c) ? 1 : 0));
        bet.unitDivisor = e.unitDivisor;
        bet.unitCaption = UnitCaptionOf(e.unitDivisor);
        bet.dry = e.dry;
        bet.journalTime = e.time;
        bets.push_back(cycle::JournalBet{e.lottery, e.issue, std::move(bet)});
    }
    cycle::ReopenSettlements(app, bets);
}

void TellSafetyUnavailable(window::App& app, TextView reason)
{
    cycle::WriteStopLine(app, u" " + Text(reason) + u" ", true);
}

} // namespace tessaly::program
