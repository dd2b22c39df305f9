#include "program/operator_safety.h"

#include "automation/click_map.h"
#include "cycle/operator_safety.h"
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
        safety::RecordWindowGuard(app, automation::ParseScreenPoint(app.form.Tok.text()));
    };
    app.os.stop.setHandler([&app] { cycle::StopHotkey_Pressed(app); });
}

void RestoreSafetyState(window::App& app)
{
    window::Form1& f = app.form;
    if (app.deploy.dryRun)
        f.Check5.setValue(1);
    // Still to be settled: the bet on the running issue and, until this period's settlement
    // mark, the bet on the issue just drawn. Oldest first, so the newest bet wins.
    std::vector<Text> unsettled;
    if (drawdata::PeriodClockMark(app) < f.settleMark) {
        if (const auto drawn = drawdata::LatestIssueId(app, 0))
            unsettled.push_back(*drawn);
    }
    unsettled.push_back(drawdata::RunningIssueId(app));
    safety::RestoreFromJournal(app, unsettled);
}

} // namespace tessaly::program
