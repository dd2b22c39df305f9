#include "drawdata/game_switch.h"

#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "drawdata/issue_clock.h"
#include "settings/settings_file.h"
#include "window/app.h"
#include "window/catalogue.h"

#include <limits>

namespace tessaly::drawdata {

void Combo2_Click(window::App& app)
{
    window::Form1& f = app.form;

    // 1. The old lottery's history goes (the statistics then run on the empty history).
    f.Ttj.setText(u"");

    // 2. The new lottery's row. No selection (-1) or an index beyond the catalogue changes nothing.
    const int index = f.Combo2.listIndex();
    const bool inRange = index >= std::numeric_limits<std::int16_t>::min() &&
                         index <= std::numeric_limits<std::int16_t>::max();
    window::SelectLottery(f, app.deploy.platformBaseUrl, inRange ? static_cast<std::int16_t>(index) : -1);

    // 3. and 4. The latest draw in the status line, and a fresh log that starts with it (the
    //    error text, when the download failed).
    f.Label2.setCaption(FetchLatestDraw(app));
    f.Text2.setText(u"");
    f.Text2.setText(FetchLatestDraw(app) + Text(kCrLf));

    // 5. The prediction header names the issue now running, except in the first period of
    //    the day.
    f.Label3.setCaption(PeriodsElapsed(app) != 0 ? RunningIssueId(app) + u"预测号码：" : Text(u"预测号码："));

    // 6. The lottery's own coordinates, stake sequence and digit count.
    settings::LoadSettings(app, f.settingsFileName);

    // 7. A fresh history for the new lottery when the user asked for it.
    if (f.Check2.ticked())
        Ctj_Click(app);
}

} // namespace tessaly::drawdata
