#include "cycle/operator_safety.h"

#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::cycle {

void SafetyStop(window::App& app, TextView reason)
{
    // A stop that ends automatic mode (the hot key, the fail-safe corner, a failed entry) is
    // told as a stop rule's is; the manual entry's stop ends no run and tells nobody.
    const bool wasAutomatic = app.form.automaticMode();
    Cmdstop_Click(app);
    WriteStopLine(app, reason, true);
    if (wasAutomatic)
        NotifyRunEnded(app, reason);
}

void StopHotkey_Pressed(window::App& app)
{
    // Taken here, so the next entry does not see a press that already stopped the run.
    app.os.stop.takeRequest();
    if (app.form.automaticMode())
        SafetyStop(app, safety::kStopHotkeyReason);
}

void ConfirmPageCleared(window::App& app)
{
    window::Form1& f = app.form;
    if (!f.pagePartlyEntered)
        return;
    // The box returns when the user clicks OK, once the page was cleared by hand.
    app.os.dialogs.messageBox(Text(automation::kPageClearedPrompt), Text(u"投注页面"),
                              platform::MessageIcon::Warning);
    f.pagePartlyEntered = false;
}

namespace {

constexpr std::size_t kBetsByHandKept = 256;

window::Form1::BetByHand ByHand(const Text& feed, const Text& issue, bool dry)
{
    return {drawdata::IssueKey{feed, issue}, dry};
}

} // namespace

void EnterBetOnce(window::App& app)
{
    window::Form1& f = app.form;
    // Never behind a box at the bet mark: an entry that finds the page not yet confirmed as
    // cleared enters nothing and stops, so the user is asked at the next start.
    if (f.pagePartlyEntered) {
        SafetyStop(app, u" " + Text(automation::kPartlyEnteredNote));
        return;
    }
    const Text issue = drawdata::RunningIssueId(app);
    // After a crash and a restart inside the period the journal still holds the bet already
    // entered: the page has it, and a second entry would double the stake. A dry line holds back
    // another dry entry only: the page never got a dry bet.
    const bool dry = f.Check5.ticked();
    const auto read = safety::TryReadJournalOf(app, issue);
    if (!read) {
        SafetyStop(app, safety::JournalUnreadableReason(app));
        return;
    }
    // The user's own bets by hand on the issue in this run are not the automatic bet: it still
    // goes in beside them.
    const std::vector<safety::JournalEntry>& entries = *read;
    const auto holds = [&](bool lineDry) { return !lineDry || dry; };
    std::ptrdiff_t held = std::count_if(entries.begin(), entries.end(), [&](const safety::JournalEntry& e) {
        return e.lottery == f.feedName && e.issue == issue && holds(e.dry);
    });
    for (const bool lineDry : {false, true}) {
        if (holds(lineDry))
            held -= std::count(f.betsByHand.begin(), f.betsByHand.end(), ByHand(f.feedName, issue, lineDry));
    }
    if (held > 0) {
        WriteStopLine(app, safety::kJournalHeldNote, false);
        return;
    }
    const automation::EntryEnd end =
        automation::EnterBet(app, [&app] { return drawdata::RunningIssueId(app); });
    if (end.bet)
        OpenBetSettlement(app, app.form.betIssue, *end.bet);
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

void EnterBetByHand(window::App& app)
{
    ConfirmPageCleared(app);
    if (!safety::TryReadJournalOf(app, drawdata::RunningIssueId(app))) {
        SafetyStop(app, safety::JournalUnreadableReason(app));
        return;
    }
    const automation::EntryEnd end =
        automation::EnterBet(app, [&app] { return drawdata::RunningIssueId(app); });
    if (end.bet) {
        window::Form1& f = app.form;
        f.betsByHand.push_back(ByHand(f.feedName, f.betIssue, end.bet->dry));
        // A run of a day keeps far fewer than this; the oldest are of issues long drawn.
        if (f.betsByHand.size() > kBetsByHandKept)
            f.betsByHand.erase(f.betsByHand.begin());
        OpenBetSettlement(app, f.betIssue, *end.bet);
    }
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

} // namespace tessaly::cycle
