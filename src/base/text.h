#pragma once
// Window texts are UTF-16, because the rules count characters: column 12 of a history line,
// the first 13 characters of a caption, the length of a box. Conversion to and from UTF-8
// happens at the platform edge only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

using Text = std::u16string;
using TextView = std::u16string_view;

/// Lines are separated by CR LF everywhere: records, history, settings files, two-line labels.
inline constexpr TextView kCrLf = u"\r\n";

/// UTF-8 to UTF-16. Invalid sequences become U+FFFD; nothing is dropped silently.
[[nodiscard]] Text FromUtf8(std::string_view utf8);
/// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
[[nodiscard]] std::string ToUtf8(TextView text);

/// Plain ASCII to Text (for literals and numbers that are ASCII by construction).
[[nodiscard]] Text FromAscii(std::string_view ascii);

/// Removes leading and trailing blanks (U+0020 only, like the original's Trim).
[[nodiscard]] Text Trim(TextView text);

/// True for every Unicode white-space character a pasted text may bring along (tab, line
/// endings, no-break and ideographic blanks, the byte-order mark).
[[nodiscard]] bool IsWhiteSpace(char16_t c);

/// Removes leading and trailing white space of every kind (see IsWhiteSpace).
[[nodiscard]] Text TrimWhiteSpace(TextView text);

[[nodiscard]] bool IsAsciiDigit(char16_t c);

/// The text without every character that is not an ASCII digit ("24-03-15" gives "240315").
[[nodiscard]] Text KeepDigits(TextView text);

/// Splits on every occurrence of `separator`; an empty text gives one empty piece.
[[nodiscard]] std::vector<Text> Split(TextView text, TextView separator);

/// Joins the pieces with `separator` between them.
[[nodiscard]] Text Join(const std::vector<Text>& pieces, TextView separator);

[[nodiscard]] bool Contains(TextView text, TextView needle);

/// The first `count` characters (all of them when the text is shorter).
[[nodiscard]] Text Left(TextView text, std::size_t count);
/// The last `count` characters (all of them when the text is shorter).
[[nodiscard]] Text Right(TextView text, std::size_t count);
/// `count` characters from zero-based `start`, clipped to the text.
[[nodiscard]] Text Mid(TextView text, std::size_t start, std::size_t count = TextView::npos);

/// Replaces every occurrence of `from` by `to`; an empty `from` changes nothing.
[[nodiscard]] Text ReplaceAll(TextView text, TextView from, TextView to);

} // namespace tessaly
