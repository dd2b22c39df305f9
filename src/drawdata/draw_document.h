#pragma once
// A draw as one value: the document of one issue on one feed, as the draw service published it.
// The window model holds the latest one (Form1::latestDraw) and the settlement books against
// it, so this header stands below the window and knows nothing but text.

#include "base/text.h"

#include <array>
#include <cstddef>
#include <optional>

namespace tessaly::drawdata {

/// Shown in place of each character of the draw time when the document gives none.
inline constexpr char16_t kMissingPieceChar = u'-';

/// One draw: the draw of one issue on one feed.
struct DrawDocument
{
    /// 13 characters: the issue identifier (yyyymmdd-NNNN); empty before the first draw.
    Text issue;
    /// The feed it was fetched from ("/HN60.json").
    Text feed;
    /// 8 characters: the draw time HH:MM:SS, or placeholders where the document gives none.
    Text drawTime;
    /// The drawn digit per position (index 0 = 万位); a document read holds all five.
    std::array<std::optional<char16_t>, 5> digits;
};

/// Which draw: an issue of one feed. Two lotteries number their issues alike, so an issue alone
/// names no draw.
struct IssueKey
{
    Text feed;
    Text issue;
    friend bool operator==(const IssueKey&, const IssueKey&) = default;
};

/// The five digits of a draw joined ("30915"), a placeholder where it has none.
inline Text CodeOf(const DrawDocument& draw)
{
    Text code;
    for (const std::optional<char16_t>& digit : draw.digits)
        code.push_back(digit.value_or(kMissingPieceChar));
    return code;
}

/// The digits of a draw as the rules read them by position: `[i]` is the digit at position i
/// (0 = 万位) as a one-character text, empty where the draw has none (before the first draw).
/// A view of the draw it is made for: it changes with it and holds nothing of its own.
class DrawDigits
{
public:
    explicit DrawDigits(const DrawDocument& draw) : draw_(draw) {}
    DrawDigits(const DrawDigits&) = delete;
    DrawDigits& operator=(const DrawDigits&) = delete;

    Text operator[](std::size_t position) const
    {
        const std::optional<char16_t>& digit = draw_.digits.at(position);
        return digit ? Text(1, *digit) : Text();
    }
    static constexpr std::size_t size() { return 5; }

    class const_iterator
    {
    public:
        const_iterator(const DrawDigits& digits, std::size_t at) : digits_(&digits), at_(at) {}
        Text operator*() const { return (*digits_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        const DrawDigits* digits_;
        std::size_t at_;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }

    friend bool operator==(const DrawDigits& digits, const std::array<Text, 5>& texts)
    {
        for (std::size_t i = 0; i < size(); ++i) {
            if (digits[i] != texts[i])
                return false;
        }
        return true;
    }

private:
    const DrawDocument& draw_;
};

} // namespace tessaly::drawdata
