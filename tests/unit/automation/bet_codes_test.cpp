// The texts the bet entry derives from the boxes: the click codes and the typed multiplier.

#include "automation/bet_entry.h"

#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

TEST(BetCodes, TensThenElevensThenBlanks)
{
    EXPECT_EQ(BetCodes(u"1 3 5 7 9"), u"13579");
    EXPECT_EQ(BetCodes(u"0 10"), u"0A");
    EXPECT_EQ(BetCodes(u"110"), u"1A"); // "10" is replaced first
    EXPECT_EQ(BetCodes(u"11"), u"B");
    EXPECT_EQ(BetCodes(u"1 1"), u"11"); // the blank is removed only after the search
    EXPECT_EQ(BetCodes(u"1010"), u"AA");
    EXPECT_EQ(BetCodes(u"111"), u"B1");
    EXPECT_EQ(BetCodes(u"  2 4\r\n"), u"24\r\n"); // only blanks go; the line break stays
    EXPECT_EQ(BetCodes(u""), u"");
}

TEST(MultiplierDigits, ExactProductAsPlainDigits)
{
    EXPECT_EQ(MultiplierDigits(u"2", u"3"), u"6");
    EXPECT_EQ(MultiplierDigits(u"12", u"10"), u"120");
    EXPECT_EQ(MultiplierDigits(u"007", u"1"), u"7");
    EXPECT_EQ(MultiplierDigits(u"1", u"0"), u"0");
    EXPECT_EQ(MultiplierDigits(u"99999", u"99999"), u"9999800001"); // no 16-bit limit, no exponent
    EXPECT_EQ(MultiplierDigits(u"0.5", u"4"), u"2");
}

TEST(MultiplierDigits, NothingToTypeWithoutAWholeProduct)
{
    for (const auto& [a, b] :
         {std::pair{u"", u"3"}, {u"2", u""}, {u"x", u"3"}, {u"1.5", u"1"}, {u"-2", u"3"}})
        EXPECT_EQ(MultiplierDigits(a, b), u"") << ToUtf8(a) << " × " << ToUtf8(b);
}

} // namespace
} // namespace tessaly::automation
