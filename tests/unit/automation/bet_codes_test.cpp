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

// The page toggles a digit at each click: a digit is clicked at its first place only, and the
// legacy codes click no number button 0-9 ("10" the free point, "11" number point 11).
TEST(DigitsToClick, EachDigitOnceInOrderAndNoneForTheCodes)
{
    EXPECT_EQ(DigitsToClick(u"1 3 5 7 9"), u"13579");
    EXPECT_EQ(DigitsToClick(u"1 1 3"), u"13");
    EXPECT_EQ(DigitsToClick(u"3 1 3 1"), u"31");
    EXPECT_EQ(DigitsToClick(u"113"), u"3");
    EXPECT_EQ(DigitsToClick(u"1 10 5"), u"15");
    EXPECT_EQ(DigitsToClick(u"10 11"), u"");
    EXPECT_EQ(DigitsToClick(u"1a2\r\n"), u"12");
}

// The bet as clicked keeps the text's form where it names just the digits clicked, and is the
// digits with the text's own separator otherwise.
TEST(ClickedBetText, TheTextWhereNothingChangesElseTheDigitsWithItsSeparator)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* clicked;
        const char16_t* booked;
    };
    for (const Case& c :
         {Case{u" 1 3 5 ", u"135", u"1 3 5"}, Case{u"135", u"135", u"135"}, Case{u"1a2", u"12", u"12"},
          Case{u"1 1 3", u"13", u"1 3"}, Case{u"5  3 5", u"53", u"5 3"}, Case{u"１ 2", u"2", u"2"},
          Case{u"1,1,3", u"13", u"1,3"}, Case{u"113", u"3", u"3"}, Case{u"1103", u"13", u"13"},
          Case{u"10 1 5", u"15", u"1 5"}, Case{u"1,1,3", u"13", u"1,3"}})
        EXPECT_EQ(ClickedBetText(c.text, c.clicked), Text(c.booked)) << ToUtf8(Text(c.text));
}

TEST(MultiplierDigits, ExactProductAsPlainDigits)
{
    EXPECT_EQ(MultiplierDigits(u"2", u"3"), u"6");
    EXPECT_EQ(MultiplierDigits(u"12", u"10"), u"120");
    EXPECT_EQ(MultiplierDigits(u"007", u"1"), u"7");
    EXPECT_EQ(MultiplierDigits(u"1", u"0"), u"0");
    EXPECT_EQ(MultiplierDigits(u"46340", u"46341"), u"2147441940"); // no 16-bit limit, no exponent
    EXPECT_EQ(MultiplierDigits(u"0.5", u"4"), u"2");
}

TEST(MultiplierDigits, NothingToTypeWithoutAWholeProduct)
{
    for (const auto& [a, b] :
         {std::pair{u"", u"3"},
          {u"2", u""},
          {u"x", u"3"},
          {u"1.5", u"1"},
          {u"-2", u"3"},
          // past the 32-bit range the booking holds: the page would get a bet never booked
          {u"99999", u"99999"}})
        EXPECT_EQ(MultiplierDigits(a, b), u"") << ToUtf8(a) << " × " << ToUtf8(b);
}

} // namespace
} // namespace tessaly::automation
