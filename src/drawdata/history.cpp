#include "drawdata/history.h"

#include "base/convert.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "window/app.h"

#include <algorithm>
#include <optional>

namespace tessaly::drawdata {

namespace {

constexpr int kDefaultDownloadPauseMs = 800;

// Design note: the depth box may be empty (its key filter lets only digits in, but nothing
// stops the user from clearing it). An empty or unreadable depth is no depth at all: the
// rebuild then leaves the history, the work boxes and statWindow as they are, instead of
// wiping the history and lifting the statistics' limit on a slip of the keyboard. Read again
// during the rebuild, an unreadable depth ends it like a depth of 0.
std::optional<std::int16_t> HistoryDepth(const window::Form1& f)
{
    const std::optional<std::int16_t> depth = ToInt16(f.Tjiange.text());
    if (!depth || *depth < 0)
        return std::nullopt;
    return depth;
}

// Design note: an empty, unreadable or negative pause box spaces the downloads by the
// designed 800 ms, so a cleared box never turns the rebuild into a burst of requests.
int DownloadPauseMs(const window::Form1& f)
{
    const std::optional<std::int16_t> pause = ToInt16(f.Tnew.text());
    return pause && *pause >= 0 ? *pause : kDefaultDownloadPauseMs;
}

} // namespace

Text FetchHistoryLine(window::App& app, std::int16_t back)
{
    // A history line is built from its own document alone: the latest draw's state (the digits
    // the settlement books against, fetchFailed) belongs to FetchLatestDraw, so a rebuild that
    // runs while the cycle settles cannot put an older draw under the settlement.
    // No issue to ask for: right after midnight only back 0 has one (yesterday's last), and
    // a count back that reaches before today's first period names none either.
    const int n = PeriodsElapsed(app);
    const std::optional<Text> issueId =
        back < 0 || (n != 0 && back >= n) ? std::nullopt : LatestIssueId(app, back);
    if (!issueId) {
        static_cast<void>(DrawDocumentUrl(app, Text())); // the key is chosen as for every fetch
        return Text(kFetchErrorText);
    }
    const std::optional<DrawDocument> document = FetchIssueDocument(app, *issueId);
    if (!document)
        return Text(kFetchErrorText);
    return HistoryLine(document->issue, CodeOf(*document));
}

Text HistoryLine(TextView issue, TextView digits)
{
    Text line = Right(issue, 4) + u" " + Text(digits);
    for (char16_t digit : digits)
        line += Text(u" ") + digit;
    return line;
}

void Ctj_Click(window::App& app)
{
    window::Form1& f = app.form;
    const std::optional<std::int16_t> depth = HistoryDepth(f);
    if (!depth)
        return;
    f.statWindow = *depth;
    f.Ttj.setText(u"");
    f.Rshutong.setText(u"");
    f.Rdaxiao.setText(u"");

    Text collected;
    // Both conditions are read afresh before every download: the clock may have crossed into
    // a new period, and the user (or a handler run while events are pumped) may have changed
    // the depth meanwhile.
    for (std::int16_t k = 0;; ++k) {
        const std::optional<std::int16_t> limit = HistoryDepth(f);
        if (PeriodsElapsed(app) - k <= 0 || !limit || k >= *limit)
            break;
        collected += FetchHistoryLine(app, k);
        collected += kCrLf;
        if (const int pause = DownloadPauseMs(f); pause > 0)
            app.os.loop.sleep(pause);
        app.os.loop.pumpEvents();
    }
    f.Ttj.setText(collected);
}

Text qucong(Text& text)
{
    Text digits;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (text.find(d) != Text::npos)
            digits.push_back(d);
    }
    text = digits;
    return digits;
}

int Hangshu(TextView text)
{
    int lines = 1;
    for (std::size_t at = text.find(kCrLf); at != TextView::npos; at = text.find(kCrLf, at + kCrLf.size()))
        ++lines;
    return lines;
}

} // namespace tessaly::drawdata
