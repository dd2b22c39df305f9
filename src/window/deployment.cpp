/*
 * Turns the text of zephrin.ini into a filled Deployment. LoadDeployment picks the file and reads
 * its bytes, and ApplyDeploymentText lays the accepted lines over the compiled-in values already
 * in the struct. A bad line or an unreadable file adds a message to the problems list instead of
 * stopping the load, so the caller gets a complete set of settings either way.
 */
#include "window/deployment.h"

#include "base/convert.h"
#include "platform/files.h"

namespace tessaly::window {

namespace {

// The message in LoadDeployment spells this limit out as 64 KiB, so the two must change together.
constexpr std::size_t kMaxDeploymentBytes = 64 * 1024;

// Lines are split at LF alone, so the CR of a CR LF file is still at the end and goes here. The
// byte order mark is taken from the front only; left there, it would become part of the first key
// and make it unknown.
Text TrimWhite(TextView t)
{
    while (!t.empty() &&
           (t.front() == u' ' || t.front() == u'\t' || t.front() == u'\r' || t.front() == 0xFEFF))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == u' ' || t.back() == u'\t' || t.back() == u'\r'))
        t.remove_suffix(1);
    return Text(t);
}

} // namespace

void ApplyDeploymentText(Deployment& settings, std::string_view content)
{
    const Text text = FromUtf8(content);
    const auto lines = Split(text, u"\n");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Text line = TrimWhite(lines[n]);
        if (line.empty() || line.front() == u'#' || line.front() == u';')
            continue;
        // Counted from 1 with blank and comment lines included, so the number matches what an
        // editor shows.
        const Text where = u"zephrin.ini line " + FormatInt(static_cast<std::int64_t>(n + 1)) + u": ";
        const auto eq = line.find(u'=');
        if (eq == Text::npos) {
            settings.problems.push_back(where + u"no '=' in the line; ignored");
            continue;
        }
        const Text key = TrimWhite(TextView(line).substr(0, eq));
        const Text value = TrimWhite(TextView(line).substr(eq + 1));
        struct TextKey
        {
            TextView name;
            Text Deployment::*member;
        };
        static const TextKey textKeys[] = {
            {u"drawServiceBaseUrl", &Deployment::drawServiceBaseUrl},
            {u"defaultAccessKey", &Deployment::defaultAccessKey},
            {u"platformBaseUrl", &Deployment::platformBaseUrl},
            {u"platformHomeUrl", &Deployment::platformHomeUrl},
            {u"infoPageUrl", &Deployment::infoPageUrl},
            {u"signUpUrl", &Deployment::signUpUrl},
            {u"planSiteUrl", &Deployment::planSiteUrl},
            {u"drawServiceWebUrl", &Deployment::drawServiceWebUrl},
            {u"caFile", &Deployment::caFile},
            {u"traceFile", &Deployment::traceFile},
            {u"stopHotkey", &Deployment::stopHotkey},
        };
        bool known = false;
        // Names must match in exact case. The text is stored unchecked, so "caFile=" stores an
        // empty value, and a repeated key keeps its last one.
        for (const TextKey& k : textKeys) {
            if (k.name == key) {
                settings.*k.member = value;
                known = true;
            }
        }
        for (auto [name, member] :
             {std::pair{TextView(u"connectTimeoutMs"), &Deployment::connectTimeoutMs},
              std::pair{TextView(u"requestTimeoutMs"), &Deployment::requestTimeoutMs}}) {
            if (name != key)
                continue;
            known = true;
            const auto ms = ToDouble(value);
            // The range is tested before the cast, which keeps a huge number from overflowing int.
            // The last test refuses fractions: 1500.5 becomes 1500 and differs.
            if (!ms || *ms < 1 || *ms > 600000 || *ms != static_cast<int>(*ms))
                settings.problems.push_back(where + key +
                                            u" must be a whole number of milliseconds from 1 to "
                                            u"600000; the default stays");
            else
                settings.*member = static_cast<int>(*ms);
        }
        // The switches: 0 or 1.
        for (auto [name, member] : {std::pair{TextView(u"dryRun"), &Deployment::dryRun},
                                    std::pair{TextView(u"notify"), &Deployment::notify}}) {
            if (name != key)
                continue;
            known = true;
            if (value == u"0" || value == u"1")
                settings.*member = value == u"1";
            else
                settings.problems.push_back(where + key + u" must be 0 or 1; the default stays");
        }
        if (!known)
            settings.problems.push_back(where + u"unknown key '" + key + u"'; ignored");
    }
}

Deployment LoadDeployment(platform::Files& files)
{
    Deployment settings;
    // The order of the folders is their precedence.
    for (const Text& dir : {files.programDir(), files.userConfigDir(), files.systemConfigDir()}) {
        if (dir.empty())
            continue;
        const Text path = files.join(dir, u"zephrin.ini");
        if (!files.exists(path))
            continue;
        // Set before the read, so that it names the file even when reading fails.
        settings.sourcePath = path;
        if (const auto bytes = files.readAll(path, kMaxDeploymentBytes))
            ApplyDeploymentText(settings, *bytes);
        else
            settings.problems.push_back(path + u": cannot be read or is larger than 64 KiB; defaults in use");
        // Reached after a failed read too: a file that exists but cannot be used still hides those
        // in later folders.
        break;
    }
    return settings;
}

} // namespace tessaly::window
