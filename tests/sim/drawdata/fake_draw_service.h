#pragma once
// A draw-results service on the scripted http of the sim platform: it answers the address
// base + key + "/" + issue + feed with a document whose digits follow from the issue, and
// without the word code for an unknown key or an issue it is told to fail.

#include "base/convert.h"
#include "support/sim_app.h"

#include <set>

namespace tessaly::testing {

struct FakeDrawService
{
    Text key = u"K0c4f1b7e3a5b9f";
    int periodMinutes = 1;
    std::set<Text> failingIssues;

    /// The draw of an issue: five digits that differ from one period to the next.
    static Text DigitList(TextView issueId)
    {
        const int period = ToInt16(issueId.substr(9, 4)).value_or(0);
        Text list;
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                list += u",";
            list += FormatInt((period * 7 + i * 3) % 10);
        }
        return list;
    }

    Text documentFor(const Text& issueId) const
    {
        const int minutes = ToInt16(issueId.substr(9, 4)).value_or(0) * periodMinutes;
        const Text date = issueId.substr(0, 4) + u"-" + issueId.substr(4, 2) + u"-" + issueId.substr(6, 2);
        const Text time = FormatTwoDigits(minutes / 60 % 24) + u":" + FormatTwoDigits(minutes % 60) + u":00";
        return u"{\"opendate\":\"" + date + u" " + time + u"\",\"issue\":\"" + issueId + u"\",\"code\":\"" +
               DigitList(issueId) + u"\",\"opentimestamp\":1710468180}";
    }

    void install(SimApp& t)
    {
        t.sim.http.setResponder([this, base = t.deploy.drawServiceBaseUrl](const Text& url) {
            platform::sim::ScriptedHttp::Answer a;
            if (!url.starts_with(base))
                return a;
            const Text rest = url.substr(base.size());
            const std::size_t slash = rest.find(u'/');
            if (slash == Text::npos || rest.substr(0, slash) != key || rest.size() < slash + 14) {
                a.body = u"{\"error\":\"invalid key\"}";
                return a;
            }
            const Text issueId = rest.substr(slash + 1, 13);
            if (failingIssues.count(issueId) == 0)
                a.body = documentFor(issueId);
            return a;
        });
    }
};

/// The issue part of every address the program asked for, in order.
inline std::vector<Text> RequestedIssues(SimApp& t)
{
    std::vector<Text> issues;
    for (const auto& request : t.sim.http.requests()) {
        const std::size_t dash = request.url.rfind(u'-');
        issues.push_back(dash == Text::npos ? Text() : request.url.substr(dash + 1, 4));
    }
    return issues;
}

} // namespace tessaly::testing
