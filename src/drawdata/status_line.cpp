#include "drawdata/status_line.h"

#include "base/convert.h"
#include "base/datetime.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "window/app.h"

#include <array>

namespace tessaly::drawdata {

namespace {

constexpr std::array<TextView, 6> kDrawingFrames{
    u"开奖中→",
    u"开奖中 -----→",
    u"开奖中    ------→",
    u"开奖中        ------→",
    u"开奖中           ------→",
    u"开奖中                ------→",
};
constexpr int kFramePauseMs = 50;
constexpr int kTickPauseMs = 50;

} // namespace

void Timer2_Timer(window::App& app)
{
    window::Form1& f = app.form;

    // 1. Fetch again while the shown draw is not the one the clock says was drawn last; a
    //    failure, an unpublished issue and an animation frame all differ, so this retries on
    //    every tick until the service delivers.
    if (Left(f.Label2.caption(), 13) != LatestIssueId(app, 0).value_or(Text()))
        f.Label2.setCaption(FetchLatestDraw(app));

    // 2. The pointer, for the caption and for the calibration of the click points.
    const platform::PointerPosition pointer = app.os.input.pointer();
    f.cursorPos = {pointer.x, pointer.y};
    f.savedCursorPos = f.cursorPos;

    // 3. The window caption.
    f.window.setCaption(f.Frame1.caption() + u"Tessaly  " + u"鼠标位置:" + u"X:" + FormatInt(f.cursorPos.x) +
                        u" Y:" + FormatInt(f.cursorPos.y) + u"  分辨率:" + FormatInt(f.screenWidthPx) + u"X" +
                        FormatInt(f.screenHeightPx));

    // 4. The countdown runs on the shifted time, so that its zero falls when the new draw is
    //    due to be published rather than at the draw itself.
    const int periodMinutes = PeriodLengthOf(f).periodMinutes;
    const LocalDateTime shifted = AddSeconds(app.os.clock.now(), f.countdownShiftSeconds);
    const int minuteInPeriod = (shifted.minute % 10) % periodMinutes;
    const int minutesLeft = periodMinutes - minuteInPeriod - 1;
    const int secondsLeft = (60 - shifted.second) % 60;

    // 5. The drawing phase: the last seconds before the draw is due.
    if (minutesLeft == 0 && secondsLeft >= 1 && secondsLeft <= 5) {
        f.Label1.setForeColor(window::kRed);
        for (std::size_t i = 0; i < kDrawingFrames.size(); ++i) {
            if (i > 0)
                app.os.loop.sleep(kFramePauseMs);
            f.Label2.setCaption(kDrawingFrames[i]);
        }
    } else {
        f.Label1.setForeColor(window::kBlack);
    }

    // 6. Let the other timers and the user in.
    app.os.loop.sleep(kTickPauseMs);
    app.os.loop.pumpEvents();

    // 7. The clock, read now, and the countdown.
    f.Label1.setCaption(FormatTimeOfDay(app.os.clock.now()) + u"  " + u"00:0" + FormatInt(minutesLeft) +
                        u":" + FormatTwoDigits(secondsLeft));
}

} // namespace tessaly::drawdata
