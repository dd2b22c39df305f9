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

/// Reads the three pieces; none when the text does not contain "code" (no usable document).
[[nodiscard]] std::optional<DrawDocument> ReadDrawDocument(TextView body);

/// Writes the document's digits into latestDigits (a position without a digit keeps the old
/// one) and latestCode (the five positions joined).
void ApplyDrawDigits(window::Form1& form, const DrawDocument& document);

/// Reads a downloaded body the way every fetch does: fetchFailed tells whether it was a usable
/// document, and a usable one's digits go into latestDigits and latestCode.
[[nodiscard]] std::optional<DrawDocument> TakeDrawDocument(window::Form1& form, TextView body);

/// Chooses accessKey from Txtkey (the default key while the box is exactly empty) and returns
/// the address of the issue's document on the lottery's feed.
[[nodiscard]] Text DrawDocumentUrl(window::App& app, const Text& issueId);

/// The body of the response to a GET of `url`; empty when the address cannot be opened.
[[nodiscard]] Text DownloadText(window::App& app, const Text& url);

/// The display line of the latest drawn issue ("20240315-0123 02:03:00 30915"), or the error
/// text. Updates accessKey, fetchFailed, latestDigits and latestCode.
Text FetchLatestDraw(window::App& app);

/// Wires the draw-data handlers (Label2's double click, Timer2, Ctj, Combo2).
void WireDrawData(window::App& app);

} // namespace tessaly::drawdata
