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

/// The texts the status line built last, each with what it was built from. Two ticks in a
/// second, a pointer at rest and a period of many ticks show the same texts again: a tick whose
/// inputs did not change reuses them rather than format them anew. Each text depends on its
/// inputs alone, so one memo serves every window of the thread.
struct StatusTexts
{
    // The latest issue drawn: the date, the periods elapsed and the day's length.
    Date issueDate;
    int issuePeriods = -1;
    int issuePerDay = -1;
    Text issue;
    // The window caption.
    Text frameCaption;
    int x = 0, y = 0, width = 0, height = 0;
    bool captionBuilt = false;
    Text caption;
    // The clock and the countdown.
    int hour = -1, minute = -1, second = -1, minutesLeft = -1, secondsLeft = -1;
    Text clock;
};

thread_local StatusTexts memo;

/// LatestIssueId(app, 0), built once per period.
const Text& LatestIssue(const PeriodLength& length, const LocalDateTime& now)
{
    const int n = PeriodsElapsed(length, now);
    if (n != memo.issuePeriods || length.periodsPerDay != memo.issuePerDay || !(now.date == memo.issueDate)) {
        memo.issue = LatestIssueId(length, now, 0).value_or(Text());
        memo.issuePeriods = n;
        memo.issuePerDay = length.periodsPerDay;
        memo.issueDate = now.date;
    }
    return memo.issue;
}

const Text& WindowCaption(const window::Form1& f)
{
    if (!memo.captionBuilt || memo.x != f.cursorPos.x || memo.y != f.cursorPos.y ||
        memo.width != f.screenWidthPx || memo.height != f.screenHeightPx ||
        memo.frameCaption != f.Frame1.caption()) {
        memo.caption = f.Frame1.caption() + u"Tessaly  " + u"鼠标位置:" + u"X:" + FormatInt(f.cursorPos.x) +
                       u" Y:" + FormatInt(f.cursorPos.y) + u"  分辨率:" + FormatInt(f.screenWidthPx) + u"X" +
                       FormatInt(f.screenHeightPx);
        memo.frameCaption = f.Frame1.caption();
        memo.x = f.cursorPos.x;
        memo.y = f.cursorPos.y;
        memo.width = f.screenWidthPx;
        memo.height = f.screenHeightPx;
        memo.captionBuilt = true;
    }
    return memo.caption;
}

const Text& ClockText(const LocalDateTime& now, int minutesLeft, int secondsLeft)
{
    if (now.hour != memo.hour || now.minute != memo.minute || now.second != memo.second ||
        minutesLeft != memo.minutesLeft || secondsLeft != memo.secondsLeft) {
        memo.clock = FormatTimeOfDay(now) + u"  " + u"00:0" + FormatInt(minutesLeft) + u":" +
                     FormatTwoDigits(secondsLeft);
        memo.hour = now.hour;
        memo.minute = now.minute;
        memo.second = now.second;
        memo.minutesLeft = minutesLeft;
        memo.secondsLeft = secondsLeft;
    }
    return memo.clock;
}

} // namespace

void Timer2_Timer(window::App& app)
{
    window::Form1& f = app.form;

    // 1. Fetch again while the shown draw is not the one the clock says was drawn last; a
    //    failure, an unpublished issue and an animation frame all differ, so this retries on
    //    every tick until the service delivers.
    const PeriodLength length = PeriodLengthOf(f);
    if (TextView(f.Label2.caption()).substr(0, 13) != LatestIssue(length, app.os.clock.now()))
        f.Label2.setCaption(FetchLatestDraw(app));

    // 2. The pointer, for the caption and for the calibration of the click points.
    const platform::PointerPosition pointer = app.os.input.pointer();
    f.cursorPos = {pointer.x, pointer.y};
    f.savedCursorPos = f.cursorPos;

    // 3. The window caption.
    f.window.setCaption(WindowCaption(f));

    // 4. The countdown runs on the shifted time, so that its zero falls when the new draw is
    //    due to be published rather than at the draw itself.
    const int periodMinutes = length.periodMinutes;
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
    f.Label1.setCaption(ClockText(app.os.clock.now(), minutesLeft, secondsLeft));
}

} // namespace tessaly::drawdata
