#include "analysis/statistics.h"
#include "automation/bet_entry.h"
#include "automation/point_capture.h"
#include "chrome/chrome.h"
#include "cycle/cycle_loop.h"
#include "drawdata/draw_client.h"
#include "program/operator_safety.h"
#include "program/startup.h"
#include "settings/settings_file.h"
#include "stake/ledger_file.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

namespace tessaly::program {

using namespace window;

// The one place where control events meet their handlers. Each subsystem wires its own
// controls. The timers go to the event loop only after the load (StartTimers): a box that the
// start-up shows runs a loop of its own, and a tick there would act on half-loaded state.
void WireForm(App& app)
{
    drawdata::WireDrawData(app);
    analysis::WireAnalysis(app);
    stake::WireStake(app);
    cycle::WireCycle(app);
    automation::WireAutomation(app);
    automation::WirePointCapture(app);
    stake::WireLedgerFile(app);
    settings::WireSettings(app);
    chrome::WireChrome(app);
    WireSafety(app);
}

// Their order is their precedence when they fall due together: the cycle loop, the bet trigger,
// then the status line, which pauses; the pacing of the point capture and test comes last.
void StartTimers(App& app)
{
    for (Timer* timer : {&app.form.Timer1, &app.form.Timer3, &app.form.Timer2, &app.form.Timer4})
        app.os.loop.addTimer(*timer);
}

} // namespace tessaly::program
