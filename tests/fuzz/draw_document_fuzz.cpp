// The draw document's reader: FetchLatestDraw with the service answering the fuzz input as the
// document's body. The result is the error text or a display line of 28 characters, the
// window's draw state agrees with it, and a draw read is the one the body holds for the issue
// asked for, as a plain JSON parse of the body sees it.
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "fuzz_check.h"
#include "support/sim_app.h"

#include <nlohmann/json.hpp>

namespace {

using namespace tessaly;

// The body's member `name` as a text, when the body is a JSON object that has it.
std::optional<std::string> MemberText(const nlohmann::json& doc, const char* name)
{
    if (!doc.is_object() || !doc.contains(name) || !doc[name].is_string())
        return std::nullopt;
    return doc[name].get<std::string>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text body = fuzz::InputText(data, size);
    testing::SimApp t;
    t.selectLottery(0);
    t.setTime(12, 34, 8);
    window::Form1& f = t.form;
    f.latestDraw.digits = {u'1', u'2', u'3', u'4', u'5'};
    t.sim.http.setResponder([&](const Text&) { return platform::sim::ScriptedHttp::Answer{body, 40}; });

    const Text line = drawdata::FetchLatestDraw(t.app);
    const std::string shown = "body \"" + ToUtf8(body) + "\" gave \"" + ToUtf8(line) + "\"";

    FUZZ_CHECK(t.sim.http.requests().size() == 1, shown);
    FUZZ_CHECK(t.sim.http.requests()[0].url.starts_with(t.deploy.drawServiceBaseUrl), shown);
    // No usable document: the error text, and the draw stays as it was.
    if (line == drawdata::kFetchErrorText) {
        FUZZ_CHECK(f.fetchFailed, shown);
        FUZZ_CHECK(f.latestCode() == u"12345", shown);
        return 0;
    }
    FUZZ_CHECK(!f.fetchFailed, shown);
    // "20240315-0754 12:34:00 30915": issue, blank, draw time, blank, the five digits.
    FUZZ_CHECK(line.size() == 28 && line[13] == u' ' && line[22] == u' ', shown);
    for (char16_t c : line)
        FUZZ_CHECK(c >= u' ' && c != 0x7F, "a control character in the line; " + shown);
    FUZZ_CHECK(line.substr(23) == f.latestCode() && f.latestCode().size() == 5, shown);
    for (std::size_t i = 0; i < 5; ++i) {
        FUZZ_CHECK(f.latestDigits[i].size() == 1 && IsAsciiDigit(f.latestDigits[i][0]), shown);
        FUZZ_CHECK(f.latestCode()[i] == f.latestDigits[i][0], shown);
    }

    // What the body holds: a JSON object whose issue is the one asked for and whose code lists
    // the digits shown, one comma between each.
    const nlohmann::json doc = nlohmann::json::parse(ToUtf8(body), nullptr, false);
    const Text issue = drawdata::LatestIssueId(t.app, 0).value_or(Text());
    FUZZ_CHECK(line.substr(0, 13) == issue && MemberText(doc, "issue") == ToUtf8(issue), shown);
    std::string list;
    for (std::size_t i = 0; i < 5; ++i)
        list += (i ? "," : "") + ToUtf8(f.latestDigits[i]);
    FUZZ_CHECK(MemberText(doc, "code") == list, shown);
    const std::optional<std::string> opendate = MemberText(doc, "opendate");
    const std::string time = ToUtf8(line.substr(14, 8));
    FUZZ_CHECK(time == "--------" || (opendate && opendate->size() == 19 && opendate->substr(11) == time),
               shown);
    return 0;
}
