#include "program/start.h"

#include "program/operator_safety.h"
#include "program/startup.h"
#include "window/app.h"
#include "window/deployment.h"

#include <iostream>

namespace tessaly::program {

Desktop DesktopFor(const window::Deployment& deploy, TextView traceProblem, Text version)
{
    Desktop desktop;
    desktop.version = std::move(version);
    for (const Text& problem : deploy.problems)
        Notice(desktop, problem);
    if (!traceProblem.empty())
        Notice(desktop, u"zephrin.ini: " + Text(traceProblem));
    return desktop;
}

void Notice(Desktop& desktop, Text notice)
{
    std::cerr << "zephrin: " << ToUtf8(notice) << "\n";
    desktop.notices.push_back(std::move(notice));
}

void Notice(Desktop& desktop, std::string_view notice)
{
    Notice(desktop, FromUtf8(notice));
}

bool Start(window::App& app, const Desktop& desktop)
{
    WireForm(app);
    if (desktop.wireBacktest)
        desktop.wireBacktest();
    else
        app.form.Cmdhuice.setVisible(false);
    if (!Form_Load(app))
        return false;
    ShowStartupNotices(app, desktop.notices);
    StartTimers(app);
    // The user must see, in the window, that the stop hot key does not work.
    if (!desktop.stopKeyProblem.empty())
        TellSafetyUnavailable(app, desktop.stopKeyProblem);
    app.form.Label28.setToolTip(u"Zephrin " + desktop.version);
    return true;
}

} // namespace tessaly::program
