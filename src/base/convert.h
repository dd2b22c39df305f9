#pragma once
// The three text-to-number conversions every rule uses, and the display formats.
// Inputs are texts typed by the user; each is converted at the moment of use and a failed
// conversion is an empty optional, never an exception.

#include "base/text.h"

#include <cstdint>
#include <optional>

namespace tessaly {

/// A 16-bit signed integer from text: blanks around it allowed, an optional sign, digits with
/// an optional fraction; the fraction goes to the nearest integer, a half to the even
/// neighbour ("2.5" gives 2, "3.5" gives 4). Fails on a text that is not a number or whose
/// rounded value lies outside -32768 .. 32767.
[[nodiscard]] std::optional<std::int16_t> ToInt16(TextView text);

/// A 64-bit float from text (blanks around it allowed, sign, digits, fraction, exponent).
[[nodiscard]] std::optional<double> ToDouble(TextView text);

/// An exact decimal: a signed 64-bit mantissa and a power-of-ten scale (0 .. 18).
/// Enough for the products of digit-only boxes and for limits with a decimal point;
/// an operation whose exact result does not fit gives no value instead of a wrong one.
class Decimal
{
public:
    Decimal() = default;
    [[nodiscard]] static Decimal FromInt(std::int64_t value) { return Decimal(value, 0); }

    /// Parses blanks, sign, digits and an optional fraction; no exponent.
    [[nodiscard]] static std::optional<Decimal> Parse(TextView text);

    [[nodiscard]] std::optional<Decimal> times(const Decimal& other) const;
    [[nodiscard]] std::optional<Decimal> plus(const Decimal& other) const;
    [[nodiscard]] std::optional<Decimal> minus(const Decimal& other) const;

    bool isZero() const { return mantissa_ == 0; }
    bool isNegative() const { return mantissa_ < 0; }
    /// Three-way comparison of the exact values.
    [[nodiscard]] int compare(const Decimal& other) const;
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }

    double toDouble() const;
    /// The nearest 32-bit integer, an exact half going to the even neighbour; empty when out of range.
    [[nodiscard]] std::optional<std::int32_t> roundToInt32() const;
    /// Plain decimal text: digits only, no leading zeros, no exponent, no separators; a minus
    /// sign for negative values; the fraction without trailing zeros ("6", "0.5", "-12.25").
    [[nodiscard]] Text toText() const;

private:
    Decimal(std::int64_t mantissa, int scale) : mantissa_(mantissa), scale_(scale) {}
    void normalise();

    std::int64_t mantissa_ = 0;
    int scale_ = 0;
};

/// Exact 16-bit arithmetic of the window's counters: empty when the result leaves the range.
[[nodiscard]] std::optional<std::int16_t> AddInt16(std::int16_t a, std::int16_t b);
[[nodiscard]] std::optional<std::int16_t> MulInt16(std::int16_t a, std::int16_t b);

/// Rounds to the nearest integer, an exact half to the even neighbour; empty outside int16.
[[nodiscard]] std::optional<std::int16_t> RoundToInt16(double value);

/// "0.0000"-style fixed formats: `decimals` digits after the point, at least one before it.
/// The value is taken as its shortest decimal text (the one that reads back as the same double)
/// and that text is rounded half away from zero: 3.125 gives "3.13", -0.00125 gives "-0.0013",
/// 1.005 gives "1.01" although the double lies a little below 1.005 ("9.7000", "-10.0000").
[[nodiscard]] Text FormatFixed(double value, int decimals);
/// "00": at least two digits (7 gives "07", 100 gives "100", -3 gives "-03").
[[nodiscard]] Text FormatTwoDigits(std::int64_t value);
/// "0000": at least four digits (1 gives "0001").
[[nodiscard]] Text FormatFourDigits(std::int64_t value);
/// Plain decimal text of an integer, no leading zeros or blanks.
[[nodiscard]] Text FormatInt(std::int64_t value);

} // namespace tessaly
