#pragma once
// The client of the draw-results service: the latest draw's document, read by position.

#include "base/text.h"

#include <array>
#include <optional>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::drawdata {

/// Shown instead of a draw line when a download brought no usable document.
inline constexpr TextView kFetchErrorText = u"数据更新错误或其它问题!请检查key值.";

/// Shown in place of each character of a piece the document does not hold.
inline constexpr char16_t kMissingPieceChar = u'-';

/// What a draw document holds at the places the client reads. The document is never parsed
/// as JSON: each piece sits at a fixed offset from the first occurrence of its key word.
struct DrawDocument
{
    /// 13 characters: the issue identifier, or placeholders where the document has none.
    Text issue;
    /// 8 characters: the draw time HH:MM:SS, or placeholders.
    Text drawTime;
    /// The drawn digit per position (index 0 = 万位); none where the list has no digit there.
    std::array<std::optional<char16_t>, 5> digits;
};

/// Reads the three pieces; none when the text does not contain "code".
[[nodiscard]] std::optional<DrawDocument> ReadDrawDocument(TextView body);

/// The draw that was asked for, or none: a body is a usable document only when its issue is
/// `issueId` and its code list gives five single digits. A document of another issue (a stale
/// answer, a cache in front of the service) or a list that is short, blank after the colon or
/// holds anything but a digit is no usable document, so no caller ever books old digits.
std::optional<DrawDocument> UsableDrawDocument(TextView body, TextView issueId);

/// Downloads the document of `issueId` on the lottery's feed and returns it when usable. Touches
/// no draw state (accessKey aside): the history and the settlement of an open issue use it.
[[nodiscard]] std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId);
/// The same for the feed `feed` ("/HN60.json"), which need not be the selected lottery's.
[[nodiscard]] std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId,
                                                             const Text& feed);

/// "20240315-0123 02:03:00 30915": the display line of a usable document.
[[nodiscard]] Text DisplayLine(const DrawDocument& document);

/// The five digits of a usable document joined ("30915").
[[nodiscard]] Text CodeOf(const DrawDocument& document);

/// The address of an issue's document on a feed: the base, the key (percent-encoded, so that no
/// character of it changes which document is asked for), "/", the issue and the feed.
[[nodiscard]] Text DrawDocumentUrl(TextView baseUrl, TextView accessKey, TextView issueId, TextView feed);

/// Chooses accessKey from Txtkey (the default key while the box is exactly empty) and returns
/// the address of the issue's document on the lottery's feed.
[[nodiscard]] Text DrawDocumentUrl(window::App& app, const Text& issueId);

/// The body of the response to a GET of `url`; empty when the address cannot be opened.
[[nodiscard]] Text DownloadText(window::App& app, const Text& url);

/// The display line of the latest drawn issue ("20240315-0123 02:03:00 30915"), or the error
/// text. Updates accessKey and fetchFailed; a usable document also sets latestDigits,
/// latestCode and the issue they belong to (latestIssue, latestFeed, latestDrawTime). It is the
/// only writer of that draw state: a failure leaves the digits of the last usable draw, still
/// labelled with their own issue.
Text FetchLatestDraw(window::App& app);

/// Wires the draw-data handlers (Label2's double click, Timer2, Ctj, Combo2).
void WireDrawData(window::App& app);

} // namespace tessaly::drawdata
