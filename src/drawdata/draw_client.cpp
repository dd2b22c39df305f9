#include "drawdata/draw_client.h"

#include "drawdata/issue_clock.h"
#include "window/app.h"

#include <cstddef>
#include <string>

namespace tessaly::drawdata {

namespace {

constexpr TextView kCodeWord = u"code";
constexpr TextView kIssueWord = u"issue";
constexpr TextView kOpenDateWord = u"opendate";

// Where each piece starts, counted from the first letter of its key word, and how long it is.
constexpr std::size_t kDigitListOffset = 7;
constexpr std::size_t kDigitListWidth = 9;
constexpr std::size_t kIssueOffset = 8;
constexpr std::size_t kIssueWidth = 13;
constexpr std::size_t kDrawTimeOffset = 22;
constexpr std::size_t kDrawTimeWidth = 8;

// One fixed-width piece of the display line. A key word the document lacks, or a document
// that ends before the piece does, leaves placeholders where the characters are missing: the
// line keeps its 28 characters and its columns, shows what the document did hold, and never
// shows text from outside the document. A control character would break the line (or, through
// the history, the line structure of Ttj), so it shows as a placeholder too.
Text FixedPiece(TextView body, std::size_t keyAt, std::size_t offset, std::size_t width)
{
    Text piece;
    if (keyAt != TextView::npos)
        piece = Mid(body, keyAt + offset, width);
    for (char16_t& c : piece) {
        if (c < u' ' || c == 0x7F)
            c = kMissingPieceChar;
    }
    piece.resize(width, kMissingPieceChar);
    return piece;
}

// The draw's digits from the 9 characters after the word code, split at ",". The list of a
// draw ends with its closing quote, so a shorter list ("1,2,3") gives three digits, not the
// quote and the next member's name as a fourth and fifth "digit". An item that is not one
// digit gives none; UsableDrawDocument refuses a list with any position missing.
std::array<std::optional<char16_t>, 5> DigitsOf(TextView body, std::size_t codeAt)
{
    // The list is five single digits and the closing quote right after them; a longer list
    // ("9,0,9,0,66", "9,0,9,0,6,1") is no draw, not the first nine characters of one.
    std::array<std::optional<char16_t>, 5> digits;
    Text list = Mid(body, codeAt + kDigitListOffset, kDigitListWidth + 1);
    if (const std::size_t quote = list.find(u'"'); quote != Text::npos)
        list.resize(quote);
    else
        return digits;
    const std::vector<Text> items = Split(list, u",");
    if (items.size() != digits.size())
        return digits;
    for (std::size_t i = 0; i < digits.size() && i < items.size(); ++i) {
        if (items[i].size() == 1 && IsAsciiDigit(items[i][0]))
            digits[i] = items[i][0];
    }
    return digits;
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

std::optional<DrawDocument> ReadDrawDocument(TextView body)
{
    const std::size_t codeAt = body.find(kCodeWord);
    if (codeAt == TextView::npos)
        return std::nullopt;
    DrawDocument document;
    document.digits = DigitsOf(body, codeAt);
    document.issue = FixedPiece(body, body.find(kIssueWord), kIssueOffset, kIssueWidth);
    document.drawTime = FixedPiece(body, body.find(kOpenDateWord), kDrawTimeOffset, kDrawTimeWidth);
    return document;
}

std::optional<DrawDocument> UsableDrawDocument(TextView body, TextView issueId)
{
    // The pieces stand right after the colon: a blank there (valid JSON, but not the service's
    // form) moves them off their places, so the issue or the digits do not read, and the
    // document is refused rather than read with old digits in the gaps.
    std::optional<DrawDocument> document = ReadDrawDocument(body);
    if (!document || issueId.size() != 13 || document->issue != issueId)
        return std::nullopt;
    for (const std::optional<char16_t>& digit : document->digits) {
        if (!digit)
            return std::nullopt;
    }
    return document;
}

Text CodeOf(const DrawDocument& document)
{
    Text code;
    for (const std::optional<char16_t>& digit : document.digits)
        code.push_back(digit.value_or(kMissingPieceChar));
    return code;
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
    return UsableDrawDocument(DownloadText(app, url), issueId);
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
    for (std::size_t i = 0; i < f.latestDigits.size(); ++i)
        f.latestDigits[i] = Text(1, *document->digits[i]);
    f.latestCode = CodeOf(*document);
    f.latestIssue = document->issue;
    f.latestFeed = f.feedName;
    f.latestDrawTime = document->drawTime;
    return DisplayLine(*document);
}

} // namespace tessaly::drawdata
