// The load of Form1: runs once before any timer fires and brings the window state to working
// values. The window's own defaults (SetUpFreshWindow) come after the stored key and the
// screen, and before the first draw is awaited; after the first prediction a step that fails
// is skipped alone. Among the defaults, the kill panel, the colours and the stake box's
// figures come right after the game switch: nothing between there and the first prediction
// reads them.
//
// Platform mappings: the owner window exists only on Windows (elsewhere hiding it does
// nothing), and the second-copy check is a per-user lock that the running copy holds for its
// life. It stays after the first prediction: a second copy fetches and loads like the first, then
// closes, and stops its timers so that nothing of it runs on.
#include "program/startup.h"

#include "analysis/prediction.h"
#include "base/convert.h"
#include "chrome/chrome.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "program/operator_safety.h"
#include "settings/settings_file.h"
#include "stake/ledger.h"
#include "stake/stake_sequence.h"
#include "window/app.h"
#include "window/catalogue.h"

#include <limits>

namespace tessaly::program {

using namespace window;

namespace {

constexpr TextView kPredictionHeader = u"预测号码：";

std::int16_t ToScreenPixels(int pixels)
{
    return RoundToInt16(static_cast<double>(pixels)).value_or(std::numeric_limits<std::int16_t>::max());
}

/// Step 14: a start before drawFetchMark's second waits until the new draw can be expected.
/// Only the seconds are compared, not the minute.
void WaitForNewDraw(App& app)
{
    const Form1& f = app.form;
    const int s = app.os.clock.now().second;
    const std::optional<std::int16_t> m = ToInt16(Right(f.drawFetchMark, 2));
    if (m && s < *m)
        app.os.loop.sleep((*m - s) * 1000);
}

} // namespace

void ShowStartupNotices(App& app, const std::vector<Text>& notices)
{
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
        stake::WriteRecordLine(app.form, *it);
}

void SetUpFreshWindow(App& app, std::int16_t lottery)
{
    Form1& f = app.form;
    // The light, the size, the money unit.
    f.Shape1.setShape(ShapeKind::Circle);
    f.window.setSize(kWidthOpen, kHeightOpen);
    f.unitDivisor = 1000;
    f.Label14.setForeColor(kBlue);

    // The bet positions.
    f.Combo1.clear();
    for (TextView position : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
        f.Combo1.addItem(position);
    f.Combo1.setListIndex(0);

    // The lotteries; selecting one runs the game switch (the Click of Combo2), which loads its file.
    f.Combo2.clear();
    for (const LotteryRow& row : LotteryCatalogue())
        f.Combo2.addItem(row.displayName);
    f.Combo2.setListIndex(lottery);

    // Self-select mode, the alarm stop.
    f.Check2.setCaption(u"自选");
    f.Check3.setValue(1);

    // The panel open, the fetch count, the colour table, the self-select set, and the stake box's
    // figures (its tooltip and the stop-loss) from the sequence and digit count the file gave.
    f.slotActive.fill(true);
    f.fetchCount = 0;
    f.Label25.setCaption(u"0");
    analysis::InitSlotColours(f);
    f.selfSelectSet = u"0123456789";
    stake::Tbts_Change(app);
}

bool Form_Load(App& app)
{
    Form1& f = app.form;
    // The owner window, the stake box's backdrop, the stored key, the topmost band, the screen.
    app.os.windowing.hideOwnerWindow();
    app.os.windowing.attachStakeBoxBackdrop();
    settings::RestoreAccessKey(app);
    chrome::MakeTopmost(app);
    const platform::ScreenSize screen = app.os.windowing.screenSizePx();
    f.screenWidthPx = ToScreenPixels(screen.width);
    f.screenHeightPx = ToScreenPixels(screen.height);

    // The window's own defaults and the first lottery; then the longest streaks of the log.
    SetUpFreshWindow(app, 0);
    f.Label14.setCaption(stake::LongestStreaksCaption(f.Text2.text()));

    // Wait for the new draw, show it and a first prediction.
    WaitForNewDraw(app);
    f.Label2.setCaption(drawdata::FetchLatestDraw(app));
    if (f.Label2.caption().starts_with(u"20"))
        f.Text2.setText(f.Label2.caption() + Text(kCrLf));
    f.Text1.setText(analysis::PickBetDigits(app, 6));
    f.Label3.setCaption(drawdata::PeriodsElapsed(app) != 0
                            ? drawdata::RunningIssueId(app) + Text(kPredictionHeader)
                            : Text(kPredictionHeader));

    // From here each step on its own; one that fails leaves the others to run.
    if (const std::optional<std::int16_t> count = ToInt16(f.Text6.text()))
        f.Text1.setText(analysis::PickBetDigits(app, *count));
    f.winCountAtStart = 0;
    f.Timer1.setInterval(1000);
    f.Timer2.setInterval(500);
    f.Timer3.setInterval(500);
    if (f.Timer3.enabled())
        f.Timer3.setEnabled(false);

    // A second copy closes.
    if (!app.os.instance.acquire()) {
        for (Timer* timer : {&f.Timer1, &f.Timer2, &f.Timer3})
            timer->setEnabled(false);
        return false;
    }

    // The operator's safety state, and a pause.
    RestoreSafetyState(app);
    app.os.loop.sleep(300);
    return true;
}

} // namespace tessaly::program
