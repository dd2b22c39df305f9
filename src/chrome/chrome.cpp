#include "chrome/chrome.h"

#include "window/app.h"

namespace tessaly::chrome {

namespace {

// A link label opens web pages only; anything else in an address (a file, a program, another
// scheme the desktop would hand to some handler) is left alone, as a page that cannot be opened.
bool IsWebAddress(const Text& url)
{
    return url.starts_with(u"https://") || url.starts_with(u"http://");
}

void OpenPages(window::App& app, std::initializer_list<Text> urls)
{
    for (const Text& url : urls) {
        if (IsWebAddress(url))
            app.os.shell.openUrl(url); // the result is ignored: the window shows nothing
    }
}

} // namespace

std::vector<window::Control*> HandCursorControls(window::Form1& form)
{
    std::vector<window::Control*> controls{&form.window,  &form.Label5,  &form.Label12, &form.Label13,
                                           &form.Label24, &form.Label38, &form.Label39};
    form.Lb.forEach([&controls](window::Label& slot) { controls.push_back(&slot); });
    return controls;
}

// --- Window sizes ----------------------------------------------------------------------------

void Label16_Click(window::App& app)
{
    app.form.window.setSize(window::kWidthOpen, window::kHeightOpen);
}

void Label17_Click(window::App& app)
{
    // Folding sets the height before the width.
    app.form.window.setHeight(window::kHeightClosed);
    app.form.window.setSize(window::kWidthClosed, window::kHeightClosed);
}

void Label33_Click(window::App& app)
{
    app.form.window.setHeight(kFrame3HeightTwips + window::kHeightHistoryExtra);
}

void Label34_Click(window::App& app)
{
    app.form.window.setSize(window::kWidthOpen, window::kHeightOpen);
}

// --- Link labels -----------------------------------------------------------------------------

void Label5_Click(window::App& app)
{
    OpenPages(app, {app.deploy.platformHomeUrl, app.form.platformPageUrl, app.deploy.infoPageUrl});
}

void Label12_Click(window::App& app)
{
    OpenPages(app, {app.deploy.signUpUrl, app.deploy.infoPageUrl});
}

void Label13_Click(window::App& app)
{
    OpenPages(app, {app.deploy.planSiteUrl});
}

void Label38_Click(window::App& app)
{
    Text host = app.deploy.drawServiceWebUrl;
    while (!host.empty() && host.back() == u'/')
        host.pop_back();
    OpenPages(app, {host + u"/user/userinfo"});
}

// --- Clock resynchronisation -----------------------------------------------------------------

// The system's time service is switched on and asked to resynchronise: the platform names the
// commands (the Windows time service's start and resync, or systemd's time synchronisation).
// They are started hidden, one right after the other without waiting, by absolute path and
// with their arguments as separate words, never through a shell. Neither result is looked at;
// where the desktop asks for the administrator's consent, its own agent asks.
void Label24_DblClick(window::App& app)
{
    for (const platform::ShellCommand& command : app.os.shell.timeServiceCommands())
        app.os.shell.start(command.program, command.arguments, platform::WindowShow::Hidden);
}

// --- Wiring ----------------------------------------------------------------------------------

void WireChrome(window::App& app)
{
    window::Form1& f = app.form;
    f.forEachControl([&app](window::Control& control) {
        auto* box = dynamic_cast<window::TextBox*>(&control);
        if (!box)
            return;
        box->onInsert = [&app, box](TextView text) { return AcceptInsertion(app, *box, text); };
        if (box->keyFilter().empty())
            return;
        box->onKeyPress = [&app, box](char16_t key) { return Valitext(app, key, box->keyFilter(), false); };
    });

    f.Label16.onClick = [&app] { Label16_Click(app); };
    f.Label17.onClick = [&app] { Label17_Click(app); };
    f.Label33.onClick = [&app] { Label33_Click(app); };
    f.Label34.onClick = [&app] { Label34_Click(app); };

    f.Label5.onClick = [&app] { Label5_Click(app); };
    f.Label12.onClick = [&app] { Label12_Click(app); };
    f.Label13.onClick = [&app] { Label13_Click(app); };
    f.Label38.onClick = [&app] { Label38_Click(app); };
    f.Label24.onDblClick = [&app] { Label24_DblClick(app); };

    // The hand is loaded once and kept: the controls carry it from here on, and the view shows
    // it whenever the pointer is over one of them.
    for (window::Control* control : HandCursorControls(f))
        control->setCursor(window::Cursor::Hand);
    f.handCursorLoaded = true;
}

} // namespace tessaly::chrome
