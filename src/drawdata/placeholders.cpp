// Placeholders so the program links while the draw-data rules are being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "drawdata/draw_client.h"
#include "drawdata/game_switch.h"
#include "drawdata/history.h"
#include "drawdata/status_line.h"
#include "window/app.h"

namespace tessaly::drawdata {
Text DownloadText(window::App& app, const Text& url)
{
    return app.os.http.get(url);
}
Text FetchLatestDraw(window::App&)
{
    return Text(kFetchErrorText);
}
void WireDrawData(window::App&) {}
Text FetchHistoryLine(window::App&, std::int16_t)
{
    return Text(kFetchErrorText);
}
void Ctj_Click(window::App&) {}
Text qucong(Text& text)
{
    return text;
}
int Hangshu(TextView)
{
    return 1;
}
void Timer2_Timer(window::App&) {}
void Combo2_Click(window::App&) {}
} // namespace tessaly::drawdata
