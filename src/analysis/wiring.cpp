/*
 * Binds the form's controls to the analysis handlers, so that a changed history runs the
 * statistics pass, whose ranking in turn refreshes the panel.
 */
#include "analysis/dynamic_position.h"
#include "analysis/kill_panel.h"
#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "window/app.h"

namespace tessaly::analysis {

// The handlers hold app by reference, so it must stay in place as long as the controls can raise
// events.
void WireAnalysis(window::App& app)
{
    window::Form1& f = app.form;
    f.Ttj.onChange = [&app] { AnalyseHistory(app); };
    // AnalyseHistory also calls this directly when the ranking is unchanged; left unset, that pass
    // would skip the refresh.
    f.Rdaxiao.onChange = [&app] { Rdaxiao_Change(app); };
    f.Cshuahao.onClick = [&app] { RefreshStatistics(app); };
    f.Check2.onClick = [&app] { Check2_Click(app); };
    f.Label3.onClick = [&app] { Label3_Click(app); };
    f.Label25.onDblClick = [&app] { Label25_DblClick(app); };
    f.Label36.onClick = [&app] { Label36_Click(app); };
    f.Label39.onClick = [&app] { Label39_Click(app); };
    for (int i = 0; i < static_cast<int>(f.Lb.size()); ++i) {
        // The slot index is captured by value, since a reference would dangle after the loop.
        f.Lb[static_cast<std::size_t>(i)].onClick = [&app, i] { Lb_Click(app, i); };
        f.Lb[static_cast<std::size_t>(i)].onMouseMove = [&app, i] { Lb_MouseMove(app, i); };
    }
    f.Check4.onClick = [&app] { Check4_Click(app); };
    for (int i = 0; i < static_cast<int>(f.Option1.size()); ++i)
        f.Option1[static_cast<std::size_t>(i)].onClick = [&app, i] { Option1_Click(app, i); };
    f.Label37.onDblClick = [&app] { Label37_DblClick(app); };
    f.Cmdxiugai.onClick = [&app] { Cmdxiugai_Click(app); };
}

} // namespace tessaly::analysis
