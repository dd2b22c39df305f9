// The draw-document extraction: FetchLatestDraw with the service answering the fuzz input as the
// document's body. The result is the error text or a display line of 28 characters, and the
// window's draw state agrees with it.
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "fuzz_check.h"
#include "support/sim_app.h"

namespace {

using namespace tessaly;

// Each character of a piece is the document's own character at its place, or the placeholder.
bool FromTheDocument(TextView piece, TextView body, TextView word, std::size_t offset)
{
    const std::size_t at = body.find(word);
    for (std::size_t k = 0; k < piece.size(); ++k) {
        if (piece[k] == drawdata::kMissingPieceChar)
            continue;
        if (at == TextView::npos || at + offset + k >= body.size() || body[at + offset + k] != piece[k])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text body = fuzz::InputText(data, size);
    testing::SimApp t;
    t.selectLottery(0);
    t.setTime(12, 34, 8);
    window::Form1& f = t.form;
    f.latestDigits = {u"1", u"2", u"3", u"4", u"5"};
    f.latestCode = u"12345";
    t.sim.http.setResponder([&](const Text&) { return platform::sim::ScriptedHttp::Answer{body, 40}; });

    const Text line = drawdata::FetchLatestDraw(t.app);
    const std::string shown = "body \"" + ToUtf8(body) + "\" gave \"" + ToUtf8(line) + "\"";

    FUZZ_CHECK(t.sim.http.requests().size() == 1, shown);
    FUZZ_CHECK(t.sim.http.requests()[0].url.starts_with(t.deploy.drawServiceBaseUrl), shown);
    // No usable document (no code, another issue, not five single digits): the error text, and
    // the draw stays as it was.
    if (line == drawdata::kFetchErrorText) {
        FUZZ_CHECK(f.fetchFailed, shown);
        FUZZ_CHECK(f.latestCode == u"12345", shown);
        return 0;
    }
    FUZZ_CHECK(Contains(body, u"code") && !f.fetchFailed, shown);
    // A usable document is the draw of the issue asked for.
    FUZZ_CHECK(line.substr(0, 13) == drawdata::LatestIssueId(t.app, 0).value_or(Text()), shown);
    // "20240315-0754 12:34:00 30915": issue, blank, draw time, blank, the five digits.
    FUZZ_CHECK(line.size() == 28 && line[13] == u' ' && line[22] == u' ', shown);
    for (char16_t c : line)
        FUZZ_CHECK(c >= u' ' && c != 0x7F, "a control character in the line; " + shown);
    FUZZ_CHECK(FromTheDocument(TextView(line).substr(0, 13), body, u"issue", 8), shown);
    FUZZ_CHECK(FromTheDocument(TextView(line).substr(14, 8), body, u"opendate", 22), shown);
    // The digits: one per position, each a digit; the shown code is latestCode.
    FUZZ_CHECK(line.substr(23) == f.latestCode && f.latestCode.size() == 5, shown);
    for (std::size_t i = 0; i < 5; ++i) {
        FUZZ_CHECK(f.latestDigits[i].size() == 1 && IsAsciiDigit(f.latestDigits[i][0]), shown);
        FUZZ_CHECK(f.latestCode[i] == f.latestDigits[i][0], shown);
    }
    return 0;
}
