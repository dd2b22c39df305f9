#include "base/convert.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace tessaly {

namespace {

constexpr int kMaxScale = 18;

std::int64_t PowerOfTen(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Blanks around a number are allowed everywhere a box is converted.
TextView StripBlanks(TextView text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

struct NumberParts
{
    bool negative = false;
    TextView whole;    // digits before the point
    TextView fraction; // digits after the point
};

// Sign, digits, an optional point and digits; at least one digit in all.
std::optional<NumberParts> SplitNumber(TextView text)
{
    text = StripBlanks(text);
    NumberParts parts;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        parts.negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < text.size() && IsAsciiDigit(text[i]))
        ++i;
    parts.whole = text.substr(0, i);
    if (i < text.size() && text[i] == u'.') {
        const std::size_t start = ++i;
        while (i < text.size() && IsAsciiDigit(text[i]))
            ++i;
        parts.fraction = text.substr(start, i - start);
    }
    if (i != text.size() || (parts.whole.empty() && parts.fraction.empty()))
        return std::nullopt;
    return parts;
}

// Which way the dropped fraction rounds: -1 below a half, 0 exactly a half, +1 above.
int CompareFractionWithHalf(TextView fraction)
{
    if (fraction.empty() || fraction[0] < u'5')
        return -1;
    if (fraction[0] > u'5')
        return 1;
    for (std::size_t i = 1; i < fraction.size(); ++i) {
        if (fraction[i] != u'0')
            return 1;
    }
    return 0;
}

// Whether a number that from_chars found out of range is below one in magnitude (an
// underflow), judged from its digits and exponent: the first significant digit's place.
bool BelowOne(std::string_view number)
{
    if (!number.empty() && (number.front() == '-' || number.front() == '+'))
        number.remove_prefix(1);
    const std::size_t e = number.find_first_of("eE");
    const std::string_view digits = number.substr(0, e);
    // The power of ten of the first nonzero digit, before the exponent.
    long long place = 0;
    bool found = false;
    const std::size_t point = digits.find('.');
    const std::size_t wholeLength = point == std::string_view::npos ? digits.size() : point;
    for (std::size_t i = 0; i < digits.size() && !found; ++i) {
        if (digits[i] == '.' || digits[i] == '0')
            continue;
        found = true;
        place = i < wholeLength ? static_cast<long long>(wholeLength - i) - 1
                                : -static_cast<long long>(i - wholeLength);
    }
    if (!found)
        return true;
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view ex = number.substr(e + 1);
        bool negative = false;
        if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) {
            negative = ex.front() == '-';
            ex.remove_prefix(1);
        }
        for (char c : ex)
            exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL); // saturates far out
        if (negative)
            exponent = -exponent;
    }
    return place + exponent < 0;
}

} // namespace

std::optional<std::int16_t> ToInt16(TextView text)
{
    const auto parts = SplitNumber(text);
    if (!parts)
        return std::nullopt;
    std::int64_t whole = 0;
    for (char16_t c : parts->whole) {
        whole = whole * 10 + (c - u'0');
        if (whole > 100000)
            return std::nullopt; // far outside the range already
    }
    const int half = CompareFractionWithHalf(parts->fraction);
    if (half > 0 || (half == 0 && whole % 2 == 1))
        ++whole;
    const std::int64_t value = parts->negative ? -whole : whole;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::optional<double> ToDouble(TextView text)
{
    text = StripBlanks(text);
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view view = ascii;
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    if (view.empty() || view.front() == '+' || view.front() == ' ')
        return std::nullopt;
    // from_chars accepts "inf" and "nan"; a box holding those is no number to us.
    for (char c : view) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E' ||
              c == '+'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (end != view.data() + view.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double is zero, as every other conversion reads it (a long fraction
        // of zeros before its first digit); too large stays no number.
        if (!BelowOne(view))
            return std::nullopt;
        return view.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<Decimal> Decimal::Parse(TextView text)
{
    const auto parts = SplitNumber(text);
    if (!parts)
        return std::nullopt;
    TextView fraction = parts->fraction;
    while (!fraction.empty() && fraction.back() == u'0')
        fraction.remove_suffix(1);
    if (fraction.size() > static_cast<std::size_t>(kMaxScale))
        return std::nullopt;
    std::int64_t mantissa = 0;
    for (TextView piece : {parts->whole, fraction}) {
        for (char16_t c : piece) {
            if (__builtin_mul_overflow(mantissa, std::int64_t{10}, &mantissa) ||
                __builtin_add_overflow(mantissa, std::int64_t{c - u'0'}, &mantissa))
                return std::nullopt;
        }
    }
    Decimal d(parts->negative ? -mantissa : mantissa, static_cast<int>(fraction.size()));
    d.normalise();
    return d;
}

void Decimal::normalise()
{
    while (scale_ > 0 && mantissa_ % 10 == 0) {
        mantissa_ /= 10;
        --scale_;
    }
    if (mantissa_ == 0)
        scale_ = 0;
}

std::optional<Decimal> Decimal::times(const Decimal& other) const
{
    std::int64_t m = 0;
    if (__builtin_mul_overflow(mantissa_, other.mantissa_, &m))
        return std::nullopt;
    Decimal d(m, scale_ + other.scale_);
    d.normalise();
    if (d.scale_ > kMaxScale)
        return std::nullopt;
    return d;
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const
{
    const int scale = std::max(scale_, other.scale_);
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (__builtin_mul_overflow(mantissa_, PowerOfTen(scale - scale_), &a) ||
        __builtin_mul_overflow(other.mantissa_, PowerOfTen(scale - other.scale_), &b))
        return std::nullopt;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    Decimal d(sum, scale);
    d.normalise();
    return d;
}

std::optional<Decimal> Decimal::minus(const Decimal& other) const
{
    if (other.mantissa_ == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return plus(Decimal(-other.mantissa_, other.scale_));
}

int Decimal::compare(const Decimal& other) const
{
    // The whole parts first, then the fractions brought to the largest scale. Exact, and
    // nothing can overflow: bringing both to a common scale can (10000000000 against
    // 9.123456789012345678), a fraction below one at scale 18 cannot.
    const std::int64_t unit = PowerOfTen(scale_);
    const std::int64_t otherUnit = PowerOfTen(other.scale_);
    const std::int64_t whole = mantissa_ / unit;
    const std::int64_t otherWhole = other.mantissa_ / otherUnit;
    if (whole != otherWhole)
        return whole < otherWhole ? -1 : 1;
    const std::int64_t fraction = (mantissa_ % unit) * PowerOfTen(kMaxScale - scale_);
    const std::int64_t otherFraction = (other.mantissa_ % otherUnit) * PowerOfTen(kMaxScale - other.scale_);
    return fraction < otherFraction ? -1 : (fraction > otherFraction ? 1 : 0);
}

double Decimal::toDouble() const
{
    return static_cast<double>(mantissa_) / static_cast<double>(PowerOfTen(scale_));
}

std::optional<std::int32_t> Decimal::roundToInt32() const
{
    const std::int64_t unit = PowerOfTen(scale_);
    std::int64_t whole = mantissa_ / unit;
    const std::int64_t rest = mantissa_ % unit; // same sign as the mantissa
    const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > unit || (twice == unit && whole % 2 != 0))
        whole += mantissa_ < 0 ? -1 : 1;
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

Text Decimal::toText() const
{
    const bool negative = mantissa_ < 0;
    // The magnitude as unsigned, so that the smallest int64 prints too.
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(mantissa_)
                                             : static_cast<std::uint64_t>(mantissa_);
    std::string digits = std::to_string(magnitude);
    if (scale_ > 0) {
        if (digits.size() <= static_cast<std::size_t>(scale_))
            digits.insert(0, static_cast<std::size_t>(scale_) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale_), 1, '.');
    }
    return FromAscii((negative ? "-" : "") + digits);
}

std::optional<std::int16_t> AddInt16(std::int16_t a, std::int16_t b)
{
    std::int16_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<std::int16_t> MulInt16(std::int16_t a, std::int16_t b)
{
    std::int16_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<std::int16_t> RoundToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // the default rounding mode: half to even
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

Text FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return FromAscii(std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
    // The decimal the value stands for is the shortest text of the double nearest to its 15
    // significant digits, the most a double holds for sure: 3.125 for a hit rate of 1 in 32,
    // 1.005 for a sum typed as 1.005, 0.00945 for a win computed as 0.009449999999999998. That
    // text is rounded, a half away from zero; the binary value itself is not.
    char significant[32];
    const auto sig = std::to_chars(significant, significant + sizeof significant, value,
                                   std::chars_format::scientific, 14);
    if (sig.ec != std::errc() || std::from_chars(significant, sig.ptr, value).ec != std::errc())
        return {};
    char buffer[400]; // the longest fixed form of a double, 1.8e308, has 309 digits
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return {};
    std::string_view shortest(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = shortest.front() == '-';
    if (negative)
        shortest.remove_prefix(1);
    const std::size_t point = shortest.find('.');
    const std::string_view whole = shortest.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : shortest.substr(point + 1);
    const std::size_t kept = static_cast<std::size_t>(std::max(decimals, 0));

    std::string digits(whole);
    digits += fraction.substr(0, kept);
    digits.append(kept - std::min(kept, fraction.size()), '0');
    if (fraction.size() > kept && fraction[kept] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    std::string s = digits.substr(0, digits.size() - kept);
    if (kept > 0)
        s += '.' + digits.substr(digits.size() - kept);
    // A value that rounds to zero shows without a sign.
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        s.insert(s.begin(), '-');
    return FromAscii(s);
}

namespace {
Text FormatPadded(std::int64_t value, int width)
{
    char buffer[32];
    if (value < 0)
        std::snprintf(buffer, sizeof buffer, "-%0*lld", width, -static_cast<long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return FromAscii(buffer);
}
} // namespace

Text FormatTwoDigits(std::int64_t value)
{
    return FormatPadded(value, 2);
}
Text FormatFourDigits(std::int64_t value)
{
    return FormatPadded(value, 4);
}
Text FormatInt(std::int64_t value)
{
    return FromAscii(std::to_string(value));
}

} // namespace tessaly
