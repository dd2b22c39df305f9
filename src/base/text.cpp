/*
 * Converts text between UTF-8 and UTF-16 and offers small helpers that trim, split, join, cut and
 * replace it. Both conversions go one code point at a time: the loop decodes and checks the input,
 * and AppendUtf16 or AppendUtf8 writes the result without checking anything itself. The helpers
 * that produce text return new strings, so a result stays valid after the viewed argument is gone.
 * Positions and counts are UTF-16 units, so a character above U+FFFF counts as two, and Left,
 * Right or Mid can cut it in half.
 */
#include "base/text.h"

namespace tessaly {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The caller must already have ruled out surrogates and values above 0x10FFFF. U+1F600 less
// 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, giving the pair D83D
// DE00.
void AppendUtf16(Text& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte carries the top bits and each later byte six more. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

Text FromUtf8(std::string_view utf8)
{
    Text out;
    // The byte count is always enough, since no sequence, valid or replaced, yields more units
    // than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80
        // decodes to 0, which is below 0x80, and is refused.
        char32_t min = 0;
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, costs one U+FFFD and one
            // step.
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = 1;
        // Stops at the first byte that is no continuation and leaves it to be decoded by itself:
        // E2 41 gives U+FFFD and then "A".
        for (; j <= static_cast<std::size_t>(extra); ++j) {
            if (i + j >= n || (static_cast<unsigned char>(utf8[i + j]) & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        // A j that has not passed `extra` means the sequence was cut short. Encoded surrogates are
        // refused too, because AppendUtf16 would write them out as they are.
        if (j <= static_cast<std::size_t>(extra) || cp < min || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp < 0xE000)) {
            AppendUtf16(out, kReplacement);
            i += j; // skip the lead byte and the continuation bytes that belonged to it
            continue;
        }
        AppendUtf16(out, cp);
        i += j;
    }
    return out;
}

std::string ToUtf8(TextView text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

Text FromAscii(std::string_view ascii)
{
    Text out;
    out.reserve(ascii.size());
    // The step through unsigned char prevents sign extension where char is signed: byte E9 becomes
    // U+00E9, not U+FFE9.
    for (char c : ascii)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

Text Trim(TextView text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    // The test against b keeps a text of blanks only from being trimmed past its start; the result
    // is then empty.
    while (e > b && text[e - 1] == u' ')
        --e;
    return Text(text.substr(b, e - b));
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680' ||
           (c >= u'\u2000' && c <= u'\u200B') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
           c == u'\u205F' || c == u'\u3000' || c == u'\uFEFF';
}

Text TrimWhiteSpace(TextView text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return Text(text);
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

Text KeepDigits(TextView text)
{
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (IsAsciiDigit(c))
            out.push_back(c);
    }
    return out;
}

std::vector<Text> Split(TextView text, TextView separator)
{
    std::vector<Text> pieces;
    // An empty separator would be found at `start` again and again without moving on, so the loop
    // would never end.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == TextView::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        // Neighbouring or trailing separators give empty pieces: "a,,b," split at "," gives "a",
        // "", "b" and "". Join with the same separator restores the text.
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

Text Join(const std::vector<Text>& pieces, TextView separator)
{
    Text out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0)
            out += separator;
        out += pieces[i];
    }
    return out;
}

bool Contains(TextView text, TextView needle)
{
    // An empty needle is found in every text, even an empty one.
    return text.find(needle) != TextView::npos;
}

Text Left(TextView text, std::size_t count)
{
    return Text(text.substr(0, count));
}

Text Right(TextView text, std::size_t count)
{
    // The comparison comes first because size() - count is unsigned and would wrap round for a
    // larger count.
    return count >= text.size() ? Text(text) : Text(text.substr(text.size() - count));
}

Text Mid(TextView text, std::size_t start, std::size_t count)
{
    // substr throws when the start lies beyond the end, so such a start gives an empty text here.
    if (start >= text.size())
        return {};
    return Text(text.substr(start, count));
}

Text ReplaceAll(TextView text, TextView from, TextView to)
{
    if (from.empty())
        return Text(text);
    Text out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(from, start);
        if (at == TextView::npos) {
            out += text.substr(start);
            return out;
        }
        out += text.substr(start, at - start);
        out += to;
        // The search goes on in the source behind the match, so inserted text is never searched
        // again: "aaa" with "aa" replaced by "a" gives "aa".
        start = at + from.size();
    }
}

} // namespace tessaly
