/*
 * Tests how a draw document becomes a draw, from the raw text up to the form. ReadDrawDocument is
 * lenient and marks pieces it cannot find, while UsableDrawDocument also takes the issue wanted
 * and refuses anything but a complete draw. FetchLatestDraw is driven through a simulated HTTP
 * responder and judged by its returned line and by the digits, code and failure flag it leaves on
 * the shared form. The last tests cover two text helpers for history lines, which need no form.
 */
#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>
#include <random>

namespace tessaly::drawdata {
namespace {

// Bodies made of the pieces a draw document is built from, cut and shuffled at random, plus
// stray bytes (controls, CJK, lone surrogates): the client must answer each with the error text
// or a one-line display line of 28 characters, and never leave a non-digit in latestDigits.
Text RandomBody(std::mt19937& rng)
{
    static const std::vector<Text> kPieces{u"code",
                                           u"issue",
                                           u"opendate",
                                           u"\"",
                                           u":",
                                           u",",
                                           u"\":\"",
                                           u"{",
                                           u"}",
                                           u"3",
                                           u"0,9,1,5",
                                           u"20240315-0123",
                                           u"2024-03-15 02:03:00",
                                           u" ",
                                           u"\r\n",
                                           u"\t",
                                           u"开奖",
                                           u"\xD800",
                                           u"\xDFFF",
                                           u"\x7F",
                                           u"x",
                                           u"\"code\":\"",
                                           u"\"issue\":\"",
                                           u"\"opendate\":\"",
                                           u"\"issue\":\"20240315-0123\"",
                                           u"\"code\":\"3,0,9,1,5\""};
    std::uniform_int_distribution<int> count(0, 40);
    // Both bounds of the distribution are inclusive, so the upper one is the last index and not
    // the size.
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    // Drawn as int because the standard does not allow char16_t as the type of a
    // uniform_int_distribution; the cast below cannot lose bits, as the range ends at 0xFFFF.
    std::uniform_int_distribution<int> anyChar(0, 0xFFFF);
    std::uniform_int_distribution<int> coin(0, 3);
    Text body;
    for (int i = count(rng); i > 0; --i) {
        // About one step in four adds a single arbitrary code unit; the others add a whole piece,
        // so keys and values stay intact often enough to form usable documents.
        if (coin(rng) == 0)
            body.push_back(static_cast<char16_t>(anyChar(rng)));
        else
            body += kPieces[pick(rng)];
    }
    return body;
}

TEST(DrawDocumentFuzz, AnyBodyGivesTheErrorTextOrAOneLineDisplayLine)
{
    testing::SimApp t;
    t.selectLottery(0);
    t.setTime(2, 3, 30); // the latest issue is 20240315-0123, the one among the pieces
    Text body;
    // The responder holds body by reference, so assigning body in the loop is enough to change the
    // next answer. body must therefore outlive the requests.
    t.sim.http.setResponder([&body](const Text&) { return platform::sim::ScriptedHttp::Answer{body, 0}; });
    t.form.latestDigits = {u"1", u"2", u"3", u"4", u"5"};
    std::mt19937 rng(20240315);
    int lines = 0;
    for (int round = 0; round < 20000; ++round) {
        body = RandomBody(rng);
        // A copy taken before the fetch. After an earlier usable round it holds that round's
        // digits, not the initial 1 to 5, so a refusal is checked against whatever was there last.
        const std::array<Text, 5> before = t.form.latestDigits;
        const Text line = FetchLatestDraw(t.app);
        if (line == kFetchErrorText) {
            EXPECT_TRUE(t.form.fetchFailed);
            EXPECT_EQ(t.form.latestDigits, before) << "a refused document leaves the digits";
            continue;
        }
        EXPECT_TRUE(line.starts_with(u"20240315-0123 ")) << "only the issue asked for is a draw";
        ++lines;
        // 28 is 13 for the issue, 8 for the time, 5 for the code and two blanks, as in
        // "20240315-0123 02:03:00 30915". A wrong length ends the test at once and prints the body
        // that caused it.
        ASSERT_EQ(line.size(), 28u) << ToUtf8(body);
        EXPECT_FALSE(t.form.fetchFailed);
        EXPECT_FALSE(Contains(line, u"\r") || Contains(line, u"\n"));
        for (const Text& digit : t.form.latestDigits)
            ASSERT_TRUE(digit.size() == 1 && IsAsciiDigit(digit[0])) << ToUtf8(body);
        EXPECT_EQ(Right(line, 5), t.form.latestCode);

        // body is unchanged since the fetch above, so the history line must carry the same
        // five-digit code that the form now holds.
        const Text historyLine = FetchHistoryLine(t.app, 0);
        ASSERT_EQ(historyLine.size(), 20u);
        EXPECT_EQ(Mid(historyLine, 5, 5), t.form.latestCode);
    }
    // The generator does reach the line side, not only the error side.
    EXPECT_GT(lines, 20);
}

TEST(DrawDocument, PiecesAtTheirOffsetsFromTheFirstKeyWord)
{
    const auto document = ReadDrawDocument(
        u"{\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:03:00\",\"code\":\"3,0,9,1,5\"}");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->issue, u"20240315-0123");
    // The date half of opendate is dropped; the issue already carries the date.
    EXPECT_EQ(document->drawTime, u"02:03:00");
    EXPECT_EQ(document->digits[0], u'3');
    EXPECT_EQ(document->digits[4], u'5');

    EXPECT_FALSE(ReadDrawDocument(u""));
    // "code" at the very end: no digits, no issue, but a usable document.
    const auto bare = ReadDrawDocument(u"code");
    ASSERT_TRUE(bare);
    // The fillers keep the width of the real pieces, 13 for an issue and 8 for a time, so text
    // built from them keeps its columns. Missing digits are empty optionals instead.
    EXPECT_EQ(bare->issue, Text(13, kMissingPieceChar));
    EXPECT_EQ(bare->drawTime, Text(8, kMissingPieceChar));
    for (const auto& digit : bare->digits)
        EXPECT_FALSE(digit);
}

TEST(DrawDocument, OnlyFiveSingleDigitsBeforeTheClosingQuoteAreADraw)
{
    // Ends just after the opening quote of the code value, so each list below supplies the digits
    // and, where it has one, the closing quote.
    const Text head = u"{\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:03:00\",\"code\":\"";
    for (const auto& [list, usable] : std::vector<std::pair<Text, bool>>{{u"9,0,9,0,6\"}", true},
                                                                         {u"9,0,9,0,66\"}", false},
                                                                         {u"9,0,9,0,6,1\"}", false},
                                                                         {u"9,0,9,0,6x\"}", false},
                                                                         {u"9,0,9,0,6", false},
                                                                         {u"9,0,9,0\"}", false},
                                                                         {u"9,0,9,0,\"}", false}}) {
        // The wanted issue equals the one in head, which leaves the digit list as the sole reason
        // for a refusal. "9,0,9,0,6" fails for its missing quote alone, and "9,0,9,0,66" because a
        // second digit stands where the quote must be.
        const auto document = UsableDrawDocument(head + list, u"20240315-0123");
        EXPECT_EQ(document.has_value(), usable) << ToUtf8(list);
        if (document) {
            EXPECT_EQ(CodeOf(*document), u"90906");
        }
    }
}

TEST(HistoryText, QucongGivesTheDistinctDigitsAscending)
{
    for (const auto& [input, expected] : std::vector<std::pair<Text, Text>>{
             {u"5 3 5 1", u"135"}, {u"9 9 0", u"09"}, {u"", u""}, {u"no digits", u""}, {u"7,7;2x", u"27"}}) {
        // qucong works on its argument in place as well as returning the result, so it gets a
        // copy: "5 3 5 1" becomes "135" in both.
        Text passed = input;
        EXPECT_EQ(qucong(passed), expected) << ToUtf8(input);
        EXPECT_EQ(passed, expected);
    }
}

TEST(HistoryText, HangshuCountsCrLfPairsPlusOne)
{
    EXPECT_EQ(Hangshu(u""), 1);
    EXPECT_EQ(Hangshu(u"one line"), 1);
    // Two pairs give 3, so a trailing line break counts as opening one more, empty line. A lone CR
    // or LF adds nothing, as the next case shows.
    EXPECT_EQ(Hangshu(u"a\r\nb\r\n"), 3);
    EXPECT_EQ(Hangshu(u"a\nb\rc"), 1);
    EXPECT_EQ(Hangshu(u"\r\n\r\n"), 3);
}

} // namespace
} // namespace tessaly::drawdata
