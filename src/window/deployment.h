#pragma once
// Deployment settings: the addresses and the default key that a site chooses, in zephrin.ini
// (key=value lines). The defaults are compiled in and the file overrides them. The file is
// looked up beside the program, then in the per-user configuration folder, then in the
// system-wide one; the first found wins.

#include "base/text.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessaly::platform {
class Files;
}

namespace tessaly::window {

struct Deployment
{
    /// The draw-results service's base address, an absolute https URL ending in "/".
    Text drawServiceBaseUrl = u"https://localhost:47443/";
    /// The key used while the user has entered none.
    Text defaultAccessKey = u"K0c4f1b7e3a5b9f";
    /// The betting platform's web site, without a trailing "/".
    Text platformBaseUrl = u"http://localhost:47480";
    /// Pages the link labels open.
    Text platformHomeUrl = u"http://localhost:47480/";
    Text infoPageUrl = u"http://localhost:47480/info";
    Text signUpUrl = u"http://localhost:47480/register";
    Text planSiteUrl = u"http://localhost:47480/plan";
    /// The draw-results service's web host; its user page is this followed by "/user/userinfo".
    Text drawServiceWebUrl = u"https://localhost:47443";
    /// An extra CA bundle trusted for the service's TLS, besides the system's; empty for none.
    Text caFile;
    int connectTimeoutMs = 2000;
    int requestTimeoutMs = 3000;
    /// The trace of the cycle's actions (one line per action: its mark, the wall-clock and the
    /// monotonic time); empty, the default, for none.
    Text traceFile;
    /// Operator safety: the dry run ticked at start (dryRun=1), and the chord of the stop hot
    /// key ("Ctrl+Alt+Pause" unless stopHotkey names another: modifiers and one key, by '+').
    bool dryRun = false;
    Text stopHotkey = u"Ctrl+Alt+Pause";
    /// Desktop notification and beep when automatic mode ends by itself; notify=0 turns both off.
    bool notify = true;

    /// Where the settings came from (empty: the compiled-in defaults) and why any line of the
    /// file was ignored, for display.
    Text sourcePath;
    std::vector<Text> problems;
};

/// Applies the key=value lines of `content` over `settings`. Blank lines and lines starting
/// with '#' or ';' are comments. A line without '=', an unknown key or a bad number is ignored
/// and its reason kept in `problems`.
void ApplyDeploymentText(Deployment& settings, std::string_view content);

/// Reads zephrin.ini from the first folder that has one; a missing file gives the defaults.
Deployment LoadDeployment(platform::Files& files);

} // namespace tessaly::window
