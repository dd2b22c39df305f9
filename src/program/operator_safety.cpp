#include "program/operator_safety.h"

#include "automation/click_map.h"
#include "cycle/operator_safety.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "safety/window_guard.h"
#include "window/app.h"

#include <vector>

namespace tessaly::program {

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
    std::vector<Text> unsettled;
    if (const auto drawn = drawdata::LatestIssueId(app, 0))
        unsettled.push_back(*drawn);
    unsettled.push_back(drawdata::RunningIssueId(app));
    safety::RestoreFromJournal(app, unsettled);
}

void TellSafetyUnavailable(window::App& app, TextView reason)
{
    cycle::WriteStopLine(app, u" " + Text(reason) + u" ", true);
}

} // namespace tessaly::program
