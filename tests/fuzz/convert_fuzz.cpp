// The three conversions of a typed box: ToInt16, ToDouble and Decimal::Parse, with the exact
// arithmetic and the plain text of a Decimal. The input is one or two texts separated by a
// line feed; the second is the other operand of the Decimal operations.
#include "base/convert.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace tessaly;
using tessaly::fuzz::InputText;

std::string Show(TextView t)
{
    return "text: \"" + ToUtf8(t) + "\"";
}

// The sign of a - b as the doubles see it, when they see it clearly: 0 when too close to judge.
int ClearSign(double a, double b)
{
    const double scale = std::max({std::fabs(a), std::fabs(b), 1e-300});
    if (std::fabs(a - b) <= 1e-12 * scale)
        return 0;
    return a < b ? -1 : 1;
}

void CheckInt16(TextView text)
{
    const auto value = ToInt16(text);
    if (!value)
        return;
    // A number that converts reads the same from its own plain text.
    FUZZ_CHECK(ToInt16(FormatInt(*value)) == value, Show(text));
    // It is the exact value rounded: within a half of what the float and the decimal read.
    if (const auto d = ToDouble(text))
        FUZZ_CHECK(std::fabs(*d - *value) <= 0.5 + 1e-9 * std::fabs(*d), Show(text));
    else
        FUZZ_CHECK(false, "ToInt16 takes what ToDouble refuses; " + Show(text));
    if (const auto exact = Decimal::Parse(text)) {
        const auto rounded = exact->roundToInt32();
        FUZZ_CHECK(rounded && *rounded == *value, "ToInt16 and roundToInt32 differ; " + Show(text));
    }
}

void CheckDouble(TextView text)
{
    const auto value = ToDouble(text);
    if (!value)
        return;
    FUZZ_CHECK(std::isfinite(*value), Show(text));
    // The "0.0000" display of a value in the money range reads back within half its last digit.
    if (std::fabs(*value) < 1e12) {
        const Text shown = FormatFixed(*value, 4);
        const auto back = ToDouble(shown);
        FUZZ_CHECK(back && std::fabs(*back - *value) <= 0.00005 + 1e-9 * std::fabs(*value),
                   Show(text) + " shown as " + ToUtf8(shown));
        FUZZ_CHECK(shown.size() >= 6 && shown[shown.size() - 5] == u'.',
                   Show(text) + " shown as " + ToUtf8(shown));
    }
}

void CheckDecimal(TextView text)
{
    const auto value = Decimal::Parse(text);
    if (!value)
        return;
    // The plain text is canonical and reads back to the same value.
    const Text plain = value->toText();
    const auto again = Decimal::Parse(plain);
    FUZZ_CHECK(again && *again == *value && again->toText() == plain, Show(text) + " plain " + ToUtf8(plain));
    for (char16_t c : plain)
        FUZZ_CHECK(IsAsciiDigit(c) || c == u'.' || c == u'-', Show(text) + " plain " + ToUtf8(plain));
    if (Contains(plain, u"."))
        FUZZ_CHECK(plain.back() != u'0', "trailing zero; " + ToUtf8(plain));
    // Everything Decimal takes is a number to ToDouble too, and the same one.
    const auto d = ToDouble(text);
    FUZZ_CHECK(d && ClearSign(*d, value->toDouble()) == 0, Show(text));
    // Neutral elements.
    FUZZ_CHECK(value->times(Decimal::FromInt(1)) == value, Show(text));
    FUZZ_CHECK(value->plus(Decimal()) == value, Show(text));
    if (const auto zero = value->minus(*value))
        FUZZ_CHECK(zero->isZero(), Show(text));
    FUZZ_CHECK(value->compare(*value) == 0, Show(text));
}

void CheckPair(TextView a, TextView b)
{
    const auto x = Decimal::Parse(a);
    const auto y = Decimal::Parse(b);
    if (!x || !y)
        return;
    const std::string both = Show(a) + " and " + Show(b);
    const int order = x->compare(*y);
    FUZZ_CHECK(order == -y->compare(*x), "compare is not antisymmetric; " + both);
    const int seen = ClearSign(x->toDouble(), y->toDouble());
    FUZZ_CHECK(seen == 0 || seen == order, "compare disagrees with the values; " + both);

    const auto product = x->times(*y);
    FUZZ_CHECK(product == y->times(*x), "times is not commutative; " + both);
    if (product) {
        const double expected = x->toDouble() * y->toDouble();
        FUZZ_CHECK(ClearSign(product->toDouble(), expected) == 0 ||
                       std::fabs(product->toDouble() - expected) <= 1e-18,
                   "product " + ToUtf8(product->toText()) + "; " + both);
        FUZZ_CHECK(product->isNegative() == (x->isNegative() != y->isNegative() && !product->isZero()),
                   "sign of the product; " + both);
    }
    const auto sum = x->plus(*y);
    FUZZ_CHECK(sum == y->plus(*x), "plus is not commutative; " + both);
    if (sum) {
        if (const auto back = sum->minus(*y))
            FUZZ_CHECK(*back == *x, "(x + y) - y is not x; " + both);
    }
    if (const auto diff = x->minus(*y)) {
        const int sign = diff->isZero() ? 0 : (diff->isNegative() ? -1 : 1);
        FUZZ_CHECK(sign == order, "minus and compare disagree; " + both);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text input = InputText(data, size);
    const auto split = input.find(u'\n');
    const TextView a = TextView(input).substr(0, split);
    const TextView b = split == Text::npos ? TextView() : TextView(input).substr(split + 1);
    for (TextView t : {a, b}) {
        CheckInt16(t);
        CheckDouble(t);
        CheckDecimal(t);
    }
    CheckPair(a, b);
    return 0;
}
