#include "base/text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tessaly {
namespace {

TEST(Utf8, RoundTripsAsciiChineseAndACharacterBeyondTheBasicPlane)
{
    // "0:35 腾讯分分彩 😀": the emoji takes 4 bytes in UTF-8 and a surrogate pair in UTF-16.
    const std::string utf8 =
        "0:35 \xE8\x85\xBE\xE8\xAE\xAF\xE5\x88\x86\xE5\x88\x86\xE5\xBD\xA9 \xF0\x9F\x98\x80";
    const Text text = FromUtf8(utf8);
    EXPECT_EQ(text, u"0:35 腾讯分分彩 \U0001F600");
    EXPECT_EQ(text.size(), 5u + 5u + 1u + 2u); // characters are counted in UTF-16 units
    EXPECT_EQ(ToUtf8(text), utf8);
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        Text expected;
    };
    const std::vector<Case> cases{
        {"a\x80z", u"a\uFFFDz"},         // stray continuation byte
        {"a\xE8\x85", u"a\uFFFD"},       // truncated at the end
        {"\xE8\x85z", u"\uFFFDz"},       // truncated before an ASCII byte, which survives
        {"\xC0\xAF", u"\uFFFD"},         // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
        {"\xFF"
         "1",
         u"\uFFFD"
         "1"}, // a byte that never starts a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.utf8), c.expected) << testing::PrintToString(c.utf8);
}

TEST(Utf8, LoneSurrogateBecomesReplacementCharacter)
{
    EXPECT_EQ(ToUtf8(Text{u'a', char16_t(0xD83D), u'b'}), "a\xEF\xBF\xBD"
                                                          "b");
    EXPECT_EQ(ToUtf8(Text{char16_t(0xDE00)}), "\xEF\xBF\xBD");
}

TEST(Split, KeepsEmptyPiecesAtBothEndsAndBetweenSeparators)
{
    EXPECT_EQ(Split(u"", kCrLf), std::vector<Text>{u""});
    EXPECT_EQ(Split(u"\r\n", kCrLf), (std::vector<Text>{u"", u""}));
    EXPECT_EQ(Split(u"a\r\n\r\nb\r\n", kCrLf), (std::vector<Text>{u"a", u"", u"b", u""}));
    EXPECT_EQ(Split(u"a\nb\rc", kCrLf), std::vector<Text>{u"a\nb\rc"}); // only the pair separates
    EXPECT_EQ(Split(u"1,,3", u","), (std::vector<Text>{u"1", u"", u"3"}));
    EXPECT_EQ(Split(u"abc", u""), std::vector<Text>{u"abc"});
}

TEST(Split, JoinRestoresTheText)
{
    for (const Text& text : {Text(u""), Text(u"\r\n"), Text(u"0001 12345\r\n0002 67890\r\n")})
        EXPECT_EQ(Join(Split(text, kCrLf), kCrLf), text);
}

TEST(Trim, RemovesOnlyBlanksAtTheEnds)
{
    EXPECT_EQ(Trim(u""), u"");
    EXPECT_EQ(Trim(u"    "), u"");
    EXPECT_EQ(Trim(u"  1 2  "), u"1 2");
    EXPECT_EQ(Trim(u"\t1\r\n"), u"\t1\r\n");               // tabs and line ends are not blanks
    EXPECT_EQ(Trim(u"\u3000彩\u3000"), u"\u3000彩\u3000"); // nor is the ideographic space
}

} // namespace
} // namespace tessaly
