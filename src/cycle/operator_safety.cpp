#include "cycle/operator_safety.h"

#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "window/app.h"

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

void EnterBetOnce(window::App& app)
{
    window::Form1& f = app.form;
    const Text issue = drawdata::RunningIssueId(app);
    // After a crash and a restart inside the period the journal still holds the bet already
    // entered: the page has it, and a second entry would double the stake.
    if (safety::JournalHolds(app, f.feedName, issue)) {
        WriteStopLine(app, safety::kJournalHeldNote, false);
        return;
    }
    const automation::EntryEnd end = automation::EnterBet(app, issue);
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

void EnterBetByHand(window::App& app)
{
    const automation::EntryEnd end = automation::EnterBet(app, drawdata::RunningIssueId(app));
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

} // namespace tessaly::cycle
