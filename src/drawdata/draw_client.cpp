#include "drawdata/draw_client.h"

#include "drawdata/issue_clock.h"
#include "window/app.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tessaly::drawdata {

namespace {

using Json = nlohmann::json;

// The members the draw is read from. Each is looked for at the top level only: a member of the
// same name inside another value (a nested object, an array) is not the draw's.
enum Member : std::size_t
{
    kIssue,
    kCode,
    kOpenDate,
    kMembers
};
constexpr std::array<std::string_view, kMembers> kMemberNames{"issue", "code", "opendate"};

// What the parser reports of a body, event by event, with no tree built: the parser itself
// checks the whole body is one JSON text, and this keeps the text values of the draw's
// members of the top-level object, and how often each was named.
class DrawMembers final : public nlohmann::json_sax<Json>
{
public:
    bool topIsObject = false;
    std::array<int, kMembers> named{};
    /// The member's value when it is a text; a value of any other kind leaves none.
    std::array<std::optional<std::string>, kMembers> text;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& s) override
    {
        if (depth_ == 1 && member_ < kMembers)
            text[member_] = std::move(s);
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        if (depth_ != 1)
            return true;
        member_ = kMembers;
        for (std::size_t i = 0; i < kMembers; ++i) {
            if (name == kMemberNames[i]) {
                member_ = i;
                ++named[i];
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    bool open(bool object)
    {
        if (depth_ == 0)
            topIsObject = object;
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::size_t member_ = kMembers; ///< the member whose value comes next at the top level
};

// "3,0,9,1,5": five single digits, one comma between each. Anything else (a short or long
// list, a blank, a sign) is no draw.
std::optional<std::array<std::optional<char16_t>, 5>> DigitsOf(const std::string& list)
{
    std::array<std::optional<char16_t>, 5> digits;
    if (list.size() != 2 * digits.size() - 1)
        return std::nullopt;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (i % 2 == 1 ? c != ',' : c < '0' || c > '9')
            return std::nullopt;
        if (i % 2 == 0)
            digits[i / 2] = static_cast<char16_t>(c);
    }
    return digits;
}

// HH:MM:SS of "yyyy-mm-dd HH:MM:SS" (or its ISO form with a T), a time of day; placeholders for
// any other value, which leave the display line its columns without showing text of no time.
Text DrawTimeOf(const std::optional<std::string>& opendate)
{
    const Text none(8, kMissingPieceChar);
    if (!opendate)
        return none;
    const std::string& when = *opendate;
    static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
    if (when.size() != kForm.size())
        return none;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const char c = when[i];
        const bool fits = kForm[i] == 'd' ? c >= '0' && c <= '9'
                          : i == 10       ? c == ' ' || c == 'T'
                                          : c == kForm[i];
        if (!fits)
            return none;
    }
    const auto number = [&when](std::size_t at) { return (when[at] - '0') * 10 + (when[at + 1] - '0'); };
    if (number(11) > 23 || number(14) > 59 || number(17) > 59)
        return none;
    return FromAscii(std::string_view(when).substr(11));
}

// The key goes into the path of the address. Percent-encoding every character outside the
// unreserved set keeps a stray "/", "?" or "#" in a typed key from changing which document
// is asked for; the service's keys (K and hexadecimal digits) pass unchanged.
Text EncodePathSegment(TextView segment)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text out;
    for (unsigned char byte : ToUtf8(segment)) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.push_back(static_cast<char16_t>(byte));
        } else {
            out.push_back(u'%');
            out.push_back(static_cast<char16_t>(kHex[byte >> 4]));
            out.push_back(static_cast<char16_t>(kHex[byte & 0x0F]));
        }
    }
    return out;
}

} // namespace

std::optional<DrawDocument> ReadDrawDocument(TextView body, TextView issueId, TextView feed)
{
    // A body in which no member can be named code (the word is not in it, nor an escape that
    // could spell it) is no draw, and needs no parse: the status line asks twice a second while
    // the service answers that the issue is not drawn yet.
    if (body.find(u"code") == TextView::npos && body.find(u"\\u") == TextView::npos)
        return std::nullopt;
    // A NUL ends the parser's input, so a body holding one is refused rather than read up to
    // it. The parser reads the body as UTF-8, a lone surrogate turned into U+FFFD as the
    // network path turns bad bytes: its own UTF-16 reading takes the next character with it.
    if (body.find(u'\0') != TextView::npos)
        return std::nullopt;
    const std::string text = ToUtf8(body);
    DrawMembers members;
    if (!Json::sax_parse(text, &members) || !members.topIsObject)
        return std::nullopt;
    // A member named twice leaves it open which one is the draw: such a document is no draw.
    if (std::any_of(members.named.begin(), members.named.end(), [](int n) { return n > 1; }))
        return std::nullopt;
    const std::optional<std::string>& issue = members.text[kIssue];
    const std::optional<std::string>& code = members.text[kCode];
    if (!issue || !code || issueId.size() != 13 || *issue != ToUtf8(issueId))
        return std::nullopt;
    const auto digits = DigitsOf(*code);
    if (!digits)
        return std::nullopt;
    return DrawDocument{Text(issueId), Text(feed), DrawTimeOf(members.text[kOpenDate]), *digits};
}

Text DisplayLine(const DrawDocument& document)
{
    return document.issue + u" " + document.drawTime + u" " + CodeOf(document);
}

Text DrawDocumentUrl(window::App& app, const Text& issueId)
{
    // Emptiness is tested before trimming: a box of blanks only gives an empty key, not the
    // default one. The trim is the save's, so the key sent is the key stored.
    window::Form1& f = app.form;
    f.accessKey = f.Txtkey.text().empty() ? app.deploy.defaultAccessKey : TrimWhiteSpace(f.Txtkey.text());
    return DrawDocumentUrl(app.deploy.drawServiceBaseUrl, f.accessKey, issueId, f.feedName);
}

Text DrawDocumentUrl(TextView baseUrl, TextView accessKey, TextView issueId, TextView feed)
{
    return Text(baseUrl) + EncodePathSegment(accessKey) + u"/" + Text(issueId) + Text(feed);
}

Text DownloadText(window::App& app, const Text& url)
{
    // The address carries the access key: it goes to the service and nowhere else.
    return app.os.http.get(url);
}

std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId)
{
    return FetchIssueDocument(app, issueId, app.form.feedName);
}

std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId, const Text& feed)
{
    window::Form1& f = app.form;
    // Emptiness is tested before trimming, as for the selected lottery's address.
    f.accessKey = f.Txtkey.text().empty() ? app.deploy.defaultAccessKey : TrimWhiteSpace(f.Txtkey.text());
    const Text url = DrawDocumentUrl(app.deploy.drawServiceBaseUrl, f.accessKey, issueId, feed);
    return ReadDrawDocument(DownloadText(app, url), issueId, feed);
}

Text FetchLatestDraw(window::App& app)
{
    window::Form1& f = app.form;
    // Back 0 always names an issue (yesterday's last one right after midnight).
    const Text issueId = LatestIssueId(app, 0).value_or(Text());
    const std::optional<DrawDocument> document = FetchIssueDocument(app, issueId);
    f.fetchFailed = !document;
    if (!document)
        return Text(kFetchErrorText);
    f.latestDraw = *document;
    return DisplayLine(*document);
}

} // namespace tessaly::drawdata
