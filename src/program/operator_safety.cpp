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

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tessaly::program {
namespace {

/// The ledger rows of the lottery's issue (position, digits bet) that no settled line claims:
/// a line names its bet by the journal time, and claims the row of that bet's position and
/// digits; a line of the older kind claims the first row left.
std::vector<std::pair<Text, Text>> UnclaimedRows(window::App& app, const Text& lottery, const Text& issue)
{
    std::vector<std::pair<Text, Text>> rows = stake::LedgerBetsOf(app, lottery, issue);
    const std::vector<safety::JournalEntry> journal = safety::ReadJournal(app, issue);
    for (const std::optional<Text>& time : safety::SettledRowTimesOf(app, lottery, issue)) {
        auto row = rows.begin();
        if (time) {
            const auto bet = std::find_if(journal.begin(), journal.end(), [&](const safety::JournalEntry& e) {
                return e.lottery == lottery && e.issue == issue && e.time == *time;
            });
            row = bet == journal.end()
                      ? rows.end()
                      : std::find(rows.begin(), rows.end(), std::pair{bet->row, KeepDigits(bet->digits)});
        }
        if (row != rows.end())
            rows.erase(row);
    }
    return rows;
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
            f.lastSettled = drawdata::IssueKey{f.feedName, *drawn};
        else
            unsettled.push_back(*drawn);
    }
    unsettled.push_back(drawdata::RunningIssueId(app));

    // Every bet the journal holds with its terms and no settlement, on any lottery, is booked
    // against its own issue's draw, also one whose draw stayed unavailable across the restart.
    // The days read are today's and yesterday's: a settlement may wait across midnight.
    const Date today = app.os.clock.now().date;
    const std::vector<Text> days{drawdata::IssueId(AddDays(today, -1), 1), drawdata::IssueId(today, 1)};
    std::vector<safety::JournalEntry> open;
    // Each bet's settled line follows its ledger row. A row that no settled line claims (a kill
    // between the two, a state folder that refused the line) books the open bet it is of: the
    // one of its position and digits.
    std::map<std::pair<Text, Text>, std::vector<std::pair<Text, Text>>> unclaimedRows;
    for (const safety::JournalEntry& e : safety::UnsettledBets(app, days)) {
        const auto [rows, first] = unclaimedRows.try_emplace({e.lottery, e.issue});
        if (first)
            rows->second = UnclaimedRows(app, e.lottery, e.issue);
        const auto row =
            std::find(rows->second.begin(), rows->second.end(), std::pair{e.row, KeepDigits(e.digits)});
        if (row != rows->second.end()) {
            rows->second.erase(row);
            continue;
        }
        open.push_back(e);
    }
    // A bet cut off before the page's answer is resolved by a look at the page or by the user
    // before anything of it is put back; one the page did not take is booked nowhere.
    const std::vector<safety::JournalEntry> notTaken = cycle::ResolveUnansweredBets(app, open);
    safety::RestoreFromJournal(app, unsettled, notTaken);
    std::vector<cycle::JournalBet> bets;
    for (const safety::JournalEntry& e : open) {
        if (std::find(notTaken.begin(), notTaken.end(), e) != notTaken.end())
            continue;
        // Booked as the page showed it: checked when the entry saw the page take it.
        window::Form1::ClickedBet bet = safety::ClickedBetOf(e);
        if (const auto mark = safety::PageMarkOf(app, e.lottery, e.issue, e.time))
            bet.page = safety::PageSeenOf(*mark).value_or(pagecheck::PageSeen::Unchecked);
        bets.push_back(cycle::JournalBet{e.lottery, e.issue, std::move(bet)});
    }
    cycle::ReopenSettlements(app, bets);
}

void TellSafetyUnavailable(window::App& app, TextView reason)
{
    Text line = u" ";
    line += reason;
    line += u' ';
    cycle::WriteStopLine(app, line, true);
}

} // namespace tessaly::program
