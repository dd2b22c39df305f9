// The zephrin.ini reader. The input is the whole file.
#include "fuzz_check.h"
#include "window/deployment.h"

namespace {

using namespace tessaly;
using tessaly::window::Deployment;

bool SameSettings(const Deployment& a, const Deployment& b)
{
    return a.drawServiceBaseUrl == b.drawServiceBaseUrl && a.defaultAccessKey == b.defaultAccessKey &&
           a.platformBaseUrl == b.platformBaseUrl && a.platformHomeUrl == b.platformHomeUrl &&
           a.infoPageUrl == b.infoPageUrl && a.signUpUrl == b.signUpUrl && a.planSiteUrl == b.planSiteUrl &&
           a.drawServiceWebUrl == b.drawServiceWebUrl && a.caFile == b.caFile &&
           a.connectTimeoutMs == b.connectTimeoutMs && a.requestTimeoutMs == b.requestTimeoutMs;
}

// The blanks the reader trims around a line, a key and a value.
Text TrimWhite(TextView t)
{
    const auto white = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; };
    while (!t.empty() && white(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && white(t.back()))
        t.remove_suffix(1);
    return Text(t);
}

// Every fixed text a reason is made of.
constexpr TextView kTemplates = u"zephrin.ini line : no '=' in the line; ignored unknown key ''; ignored "
                                u"connectTimeoutMs requestTimeoutMs must be a whole number of milliseconds "
                                u"from 1 to 600000; the default stays 0123456789";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content = fuzz::Bytes(data, size);
    Deployment once;
    window::ApplyDeploymentText(once, content);

    // The time-outs stay usable whatever the file says.
    FUZZ_CHECK(once.connectTimeoutMs >= 1 && once.connectTimeoutMs <= 600000, std::string(content));
    FUZZ_CHECK(once.requestTimeoutMs >= 1 && once.requestTimeoutMs <= 600000, std::string(content));

    // At most one reason per line, each naming its line, in the order of the lines.
    const auto lines = Split(FromUtf8(content), u"\n");
    FUZZ_CHECK(once.problems.size() <= lines.size(), std::string(content));
    std::size_t previous = 0;
    for (const Text& problem : once.problems) {
        constexpr TextView prefix = u"zephrin.ini line ";
        FUZZ_CHECK(problem.starts_with(prefix), ToUtf8(problem));
        std::size_t n = 0;
        std::size_t i = prefix.size();
        while (i < problem.size() && IsAsciiDigit(problem[i]))
            n = n * 10 + (problem[i++] - u'0');
        FUZZ_CHECK(n > previous && n <= lines.size(), ToUtf8(problem));
        previous = n;
        // A reason never repeats the value of its line: the file may hold the access key.
        const Text line = lines[n - 1];
        const auto eq = line.find(u'=');
        if (eq != Text::npos) {
            const Text key = TrimWhite(TextView(line).substr(0, eq));
            const Text value = TrimWhite(TextView(line).substr(eq + 1));
            const bool inTemplate = Contains(kTemplates, value) || Contains(key, value);
            if (value.size() >= 4 && !inTemplate)
                FUZZ_CHECK(!Contains(ReplaceAll(problem, key, u""), value), ToUtf8(problem));
        }
    }

    // Applying the same file again changes nothing more: the last line of a key wins.
    Deployment twice = once;
    window::ApplyDeploymentText(twice, content);
    FUZZ_CHECK(SameSettings(once, twice), std::string(content));
    FUZZ_CHECK(twice.problems.size() == 2 * once.problems.size(), std::string(content));

    // The file is read line by line: the same lines with CR LF endings read the same.
    std::string crlf;
    for (char c : content) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Deployment windows;
    window::ApplyDeploymentText(windows, crlf);
    FUZZ_CHECK(SameSettings(once, windows), std::string(content));
    return 0;
}
