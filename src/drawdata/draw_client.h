#pragma once
// The client of the draw-results service: the document of an issue, read as JSON.

#include "base/text.h"
#include "drawdata/draw_document.h"

#include <optional>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::drawdata {

/// Shown instead of a draw line when a download brought no usable document.
inline constexpr TextView kFetchErrorText = u"数据更新错误或其它问题!请检查key值.";

/// The one reader of the service's document: the draw of `issueId` on `feed`, or none. The
/// body must be one JSON object, in any layout JSON allows (blanks, members in any order, other
/// members beside them); its members are read by name at the top level. It is the draw asked
/// for only when its member issue is `issueId` and its member code is five single digits
/// joined by commas ("3,0,9,1,5"); opendate ("yyyy-mm-dd HH:MM:SS") gives the draw time. Any
/// other body (no JSON, cut short, another issue's document, a short list, a member named
/// twice) is none, so no caller ever books digits that were not published for that issue.
[[nodiscard]] std::optional<DrawDocument> ReadDrawDocument(TextView body, TextView issueId, TextView feed);

/// Downloads the document of `issueId` on the lottery's feed and returns it when usable. Touches
/// no draw state (accessKey aside): the history and the settlement of an open issue use it.
[[nodiscard]] std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId);
/// The same for the feed `feed` ("/HN60.json"), which need not be the selected lottery's.
[[nodiscard]] std::optional<DrawDocument> FetchIssueDocument(window::App& app, const Text& issueId,
                                                             const Text& feed);

/// "20240315-0123 02:03:00 30915": the display line of a usable document.
[[nodiscard]] Text DisplayLine(const DrawDocument& document);

/// The address of an issue's document on a feed: the base, the key (percent-encoded, so that no
/// character of it changes which document is asked for), "/", the issue and the feed.
[[nodiscard]] Text DrawDocumentUrl(TextView baseUrl, TextView accessKey, TextView issueId, TextView feed);

/// Chooses accessKey from Txtkey (the default key while the box is exactly empty) and returns
/// the address of the issue's document on the lottery's feed.
[[nodiscard]] Text DrawDocumentUrl(window::App& app, const Text& issueId);

/// The body of the response to a GET of `url`; empty when the address cannot be opened.
[[nodiscard]] Text DownloadText(window::App& app, const Text& url);

/// The display line of the latest drawn issue ("20240315-0123 02:03:00 30915"), or the error
/// text. Updates accessKey and fetchFailed; a usable document becomes latestDraw, whole. It is
/// the only writer of that draw: a failure leaves the last usable one, with its own issue.
Text FetchLatestDraw(window::App& app);

/// Wires the draw-data handlers (Label2's double click, Timer2, Ctj, Combo2).
void WireDrawData(window::App& app);

} // namespace tessaly::drawdata
