#include "base/convert.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

struct Int16Case
{
    const char16_t* text;
    std::optional<std::int16_t> expected;
};

TEST(ToInt16, RoundsHalvesToEvenAndRejectsWhatIsNoNumber)
{
    const Int16Case cases[] = {
        {u"2.5", 2},          {u"3.5", 4},      {u" 7 ", 7},    {u"-2.5", -2},     {u"0.5", 0},
        {u"1.5", 2},          {u"2.51", 3},     {u"2.4999", 2}, {u"32767", 32767}, {u"-32768", -32768},
        {u"32767.4", 32767},  {u"32767.5", {}}, {u"40000", {}}, {u"-32769", {}},   {u"", {}},
        {u"abc", {}},         {u"  ", {}},      {u"1,2", {}},   {u"1 2", {}},      {u"+12", 12},
        {u"007", 7},          {u".5", 0},       {u"5.", 5},     {u".", {}},        {u"0000000000012", 12},
        {u"99999999999", {}}, {u"1e3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToInt16(c.text), c.expected) << ToUtf8(c.text);
}

TEST(ToDouble, ReadsPlainNumbersOnly)
{
    EXPECT_EQ(ToDouble(u"19.70"), 19.70);
    EXPECT_EQ(ToDouble(u" -3 "), -3.0);
    EXPECT_EQ(ToDouble(u"1e2"), 100.0);
    EXPECT_FALSE(ToDouble(u""));
    EXPECT_FALSE(ToDouble(u"inf"));
    EXPECT_FALSE(ToDouble(u"nan"));
    EXPECT_FALSE(ToDouble(u"1.2.3"));
    EXPECT_FALSE(ToDouble(u"十"));
}

// A number too small for a double is zero to every conversion, however it is written; one
// too large is no number to any. The first text is the convert fuzzer's finding: a fraction
// of about 500 digits whose first nonzero digit lies far below the double's range.
TEST(Conversions, AgreeOnTextsBeyondTheDoublesRange)
{
    // HEAD, then N zeros, then TAIL.
    const auto zeros = [](TextView head, std::size_t n, TextView tail) {
        Text t(head);
        t.append(n, u'0');
        t += tail;
        return t;
    };
    const Text finding = zeros(u".", 340, u"2000") + Text(160, u'0');
    const Text tiny[] = {finding,   u"-" + finding,  zeros(u"0.", 400, u"7"),
                         u"1e-400", u"-0.00e-99999", zeros(u"0.", 400, u"5e3")};
    for (const Text& t : tiny) {
        const auto d = ToDouble(t);
        ASSERT_TRUE(d) << ToUtf8(t);
        EXPECT_EQ(*d, 0.0) << ToUtf8(t);
    }
    EXPECT_EQ(ToInt16(finding), 0);
    EXPECT_EQ(ToInt16(u"-" + finding), 0);
    const Text huge[] = {u"1e400", u"-1e400", Text(400, u'9'), zeros(u"0.", 20, u"1e999")};
    for (const Text& t : huge) {
        EXPECT_FALSE(ToDouble(t)) << ToUtf8(t);
        EXPECT_FALSE(ToInt16(t)) << ToUtf8(t);
    }
    // A denormal still reads as itself.
    EXPECT_GT(*ToDouble(zeros(u"0.", 310, u"1")), 0.0);
}

TEST(Decimal, MultipliesExactlyAndPrintsWithoutExponent)
{
    const auto product = [](const char16_t* a, const char16_t* b) {
        return Decimal::Parse(a)->times(*Decimal::Parse(b))->toText();
    };
    EXPECT_EQ(product(u"2", u"3"), u"6");
    EXPECT_EQ(product(u"12", u"10"), u"120");
    EXPECT_EQ(product(u"0.1", u"3"), u"0.3"); // no binary rounding error
    EXPECT_EQ(product(u"123456789", u"1000000000"), u"123456789000000000");
    EXPECT_FALSE(Decimal::Parse(u"9999999999")->times(*Decimal::Parse(u"9999999999")));
    EXPECT_FALSE(Decimal::Parse(u""));
    EXPECT_FALSE(Decimal::Parse(u"1e5"));
    EXPECT_EQ(Decimal::Parse(u"-0.50")->toText(), u"-0.5");
    EXPECT_EQ(Decimal::Parse(u"000")->toText(), u"0");
    EXPECT_TRUE(Decimal::Parse(u"0")->isZero());
    EXPECT_EQ(Decimal::Parse(u"10.5")->compare(*Decimal::Parse(u"10.50")), 0);
    EXPECT_LT(Decimal::Parse(u"-15")->compare(*Decimal::Parse(u"0.0001")), 0);
    EXPECT_EQ(Decimal::Parse(u"0.1")->plus(*Decimal::Parse(u"0.2"))->toText(), u"0.3");
}

TEST(Decimal, RoundsToInt32HalfToEven)
{
    EXPECT_EQ(Decimal::Parse(u"2.5")->roundToInt32(), 2);
    EXPECT_EQ(Decimal::Parse(u"3.5")->roundToInt32(), 4);
    EXPECT_EQ(Decimal::Parse(u"-2.5")->roundToInt32(), -2);
    EXPECT_EQ(Decimal::Parse(u"2.500001")->roundToInt32(), 3);
    EXPECT_EQ(Decimal::Parse(u"2147483647")->roundToInt32(), 2147483647);
    EXPECT_FALSE(Decimal::Parse(u"2147483648")->roundToInt32());
}

// Found by the fuzzer: bringing both values to one scale overflowed, and the fallback compared
// the mantissas of different scales.
TEST(Decimal, ComparesValuesWhoseCommonScaleWouldOverflow)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {u"10000000000", u"9.123456789012345678", 1},
        {u"-10000000000", u"-9.123456789012345678", -1},
        {u"9.123456789012345678", u"9.123456789012345679", -1},
        {u"-0.5", u"0.2", -1},
        {u"-1.5", u"-1.2", -1},
        {u"9223372036854775807", u"-9223372036854775807", 1},
        {u"0.000000000000000001", u"0", 1},
        {u"5", u"5.000", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decimal::Parse(c.a)->compare(*Decimal::Parse(c.b)), c.expected) << ToUtf8(c.a);
        EXPECT_EQ(Decimal::Parse(c.b)->compare(*Decimal::Parse(c.a)), -c.expected) << ToUtf8(c.a);
    }
}

TEST(Formats, FixedAndPaddedForms)
{
    EXPECT_EQ(FormatFixed(9.7, 4), u"9.7000");
    EXPECT_EQ(FormatFixed(-10, 4), u"-10.0000");
    EXPECT_EQ(FormatFixed(0.31, 4), u"0.3100");
    EXPECT_EQ(FormatFixed(-0.00001, 4), u"0.0000");
    EXPECT_EQ(FormatFixed(75, 2), u"75.00");
    EXPECT_EQ(FormatFixed(0.5, 0), u"1");
    EXPECT_EQ(FormatTwoDigits(7), u"07");
    EXPECT_EQ(FormatTwoDigits(100), u"100");
    EXPECT_EQ(FormatFourDigits(1), u"0001");
    EXPECT_EQ(FormatFourDigits(12345), u"12345");
    EXPECT_EQ(FormatInt(-32768), u"-32768");
}

struct FixedCase
{
    double value;
    int decimals;
    const char16_t* shown;
};

TEST(Formats, FixedRoundsTheDecimalHalfAwayFromZero)
{
    const FixedCase cases[] = {
        // Halves that the double holds exactly: not to the even neighbour.
        {3.125, 2, u"3.13"},
        {0.625, 2, u"0.63"},
        {2.5, 0, u"3"},
        {-3.125, 2, u"-3.13"},
        {0.00125, 4, u"0.0013"},
        {-0.00005, 4, u"-0.0001"},
        // Halves that the double lies just below: the decimal counts, not the binary value.
        {1.005, 2, u"1.01"},
        {0.01745, 4, u"0.0175"},
        {-2.675, 2, u"-2.68"},
        // Halves that a computation left a few units of the last place off (the net win of a
        // hit at the 厘 unit with an odd prize, (P / 1000 - 5 * 0.002) * 1): to 15 significant
        // digits they are the halves they stand for.
        {19.45 / 1000 - 5 * (2 / 1000.0), 4, u"0.0095"}, // 0.009449999999999998
        {19.55 / 1000 - 5 * (2 / 1000.0), 4, u"0.0096"}, // 0.009550000000000001
        {19.65 / 1000 - 5 * (2 / 1000.0), 4, u"0.0097"}, // 0.009649999999999997
        {19.95 / 1000 - 5 * (2 / 1000.0), 4, u"0.0100"}, // 0.009949999999999999
        {-(19.45 / 1000 - 5 * (2 / 1000.0)), 4, u"-0.0095"},
        // A carry through every digit.
        {9.99995, 4, u"10.0000"},
        {-99.995, 2, u"-100.00"},
        // Not halves: as before.
        {3.1249, 2, u"3.12"},
        {0.1 + 0.2, 4, u"0.3000"},
        {29.099999999999998, 4, u"29.1000"},
        {1e-7, 4, u"0.0000"},
        {-0.00004, 4, u"0.0000"},
        {123456789.12345, 4, u"123456789.1235"},
        {1e20, 2, u"100000000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.shown) << c.value << " to " << c.decimals;
}

TEST(Int16Arithmetic, ReportsOverflowInsteadOfWrapping)
{
    EXPECT_EQ(AddInt16(32766, 1), 32767);
    EXPECT_FALSE(AddInt16(32767, 1));
    EXPECT_FALSE(MulInt16(200, 200));
    EXPECT_EQ(MulInt16(-4, 40), -160);
    EXPECT_EQ(RoundToInt16(2.5), 2);
    EXPECT_EQ(RoundToInt16(-1.5), -2);
    EXPECT_FALSE(RoundToInt16(32767.6));
}

} // namespace
} // namespace tessaly
