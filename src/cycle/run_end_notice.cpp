#include "cycle/run_end_notice.h"

#include "base/convert.h"
#include "window/app.h"

namespace tessaly::cycle {

namespace {

// The beep of the notice: lower and longer than the key filter's click, so the two never sound
// alike.
constexpr int kNoticeBeepHz = 880;
constexpr int kNoticeBeepMs = 400;

Text Trimmed(TextView t)
{
    while (!t.empty() && t.front() == u' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == u' ')
        t.remove_suffix(1);
    return Text(t);
}

} // namespace

Text RunEndedBody(window::App& app, TextView reason)
{
    return Trimmed(reason) + u"\n盈利：" + FormatFixed(app.form.profit.toDouble(), 4) + u"\n" +
           FormatDateTime(app.os.clock.now());
}

void NotifyRunEnded(window::App& app, TextView reason)
{
    if (!app.deploy.notify)
        return;
    app.os.notifier.notify(Text(kRunEndedTitle), RunEndedBody(app, reason));
    app.os.sound.beep(kNoticeBeepHz, kNoticeBeepMs);
}

} // namespace tessaly::cycle
