#include "drawdata/draw_client.h"
#include "drawdata/game_switch.h"
#include "drawdata/history.h"
#include "drawdata/status_line.h"
#include "window/app.h"

namespace tessaly::drawdata {

void WireDrawData(window::App& app)
{
    window::Form1& f = app.form;
    f.Combo2.onClick = [&app] { Combo2_Click(app); };
    f.Ctj.onClick = [&app] { Ctj_Click(app); };
    f.Timer2.onTimer = [&app] { Timer2_Timer(app); };
    // A double click on the status line fetches the latest draw again.
    f.Label2.onDblClick = [&app] { app.form.Label2.setCaption(FetchLatestDraw(app)); };
}

} // namespace tessaly::drawdata
