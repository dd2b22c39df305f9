#include "drawdata/draw_client.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

using testing::SimApp;

// The path is made of the key, the issue and the feed's document. 02:03 is minute 2 * 60 + 3 =
// 123, hence issue 0123; the thirty seconds past it do not matter.
constexpr TextView kIssueUrl = u"https://localhost:47443/K0c4f1b7e3a5b9f/20240315-0123/HN60.json";

// Lottery 0 at 02:03:30 on 15 March 2024: the latest drawn issue is 20240315-0123. The window
// holds the digits 4,4,4,4,4 of an earlier draw.
struct ClientFixture : ::testing::Test
{
    SimApp t;
    void SetUp() override
    {
        t.selectLottery(0);
        t.setTime(2, 3, 30);
        t.form.latestDraw.digits = {u'4', u'4', u'4', u'4', u'4'};
    }
};

struct DocumentCase
{
    const char* name;
    // The raw answer, given as text and not built from fields, so a case can hold a document that
    // is cut off or malformed.
    Text body;
    Text line;
    std::array<Text, 5> digits;
    // The value fetchFailed must have after the fetch, not before it.
    bool failed;
};

const std::array<Text, 5> kOld{u"4", u"4", u"4", u"4", u"4"};
// None of these digits is a 4, so a position that kept its old value would show up in the
// comparison with kOld's digits.
const std::array<Text, 5> kDrawn{u"3", u"0", u"9", u"1", u"5"};

class DocumentRules : public ClientFixture, public ::testing::WithParamInterface<DocumentCase>
{};

TEST_P(DocumentRules, LineDigitsAndFailureFlag)
{
    const DocumentCase& c = GetParam();
    t.form.fetchFailed = !c.failed;
    t.sim.http.answer(Text(kIssueUrl), c.body);

    const Text line = FetchLatestDraw(t.app);

    EXPECT_EQ(line, c.line);
    EXPECT_EQ(t.form.latestDigits, c.digits);
    Text code;
    for (const Text& d : c.digits)
        code += d;
    EXPECT_EQ(t.form.latestCode(), code);
    EXPECT_EQ(t.form.fetchFailed, c.failed);
    ASSERT_EQ(t.sim.http.requests().size(), 1u);
    EXPECT_EQ(t.sim.http.requests()[0].url, kIssueUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Client, DocumentRules,
    ::testing::Values(
        DocumentCase{
            "members_in_the_service_order",
            u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:03:00\"}",
            u"20240315-0123 02:03:00 30915", kDrawn, false},
        DocumentCase{"members_in_another_order_with_others_between",
                     u"{\"opendate\":\"2024-03-15 02:03:00\",\"lotteryId\":7,\"code\":\"3,0,9,1,5\","
                     u"\"weekday\":5,\"issue\":\"20240315-0123\"}",
                     u"20240315-0123 02:03:00 30915", kDrawn, false},
        // Members are read by name: one whose name ends in code is not the draw's.
        DocumentCase{"code_also_inside_another_member",
                     u"{\"barcode\":\"7,2,4,6,8\",\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 "
                     u"02:03:00\",\"code\":\"3,0,9,1,5\"}",
                     u"20240315-0123 02:03:00 30915", kDrawn, false},
        // Blanks after the colons are JSON like any other: the draw is read.
        DocumentCase{
            "blanks_after_the_colons",
            u"{\"issue\": \"20240315-0123\", \"code\": \"3,0,9,1,5\", \"opendate\": \"2024-03-15 02:03:00\"}",
            u"20240315-0123 02:03:00 30915", kDrawn, false},
        // Without opendate the line keeps its columns and shows placeholders there.
        DocumentCase{"no_opendate", u"{\"code\":\"3,0,9,1,5\",\"issue\":\"20240315-0123\"}",
                     u"20240315-0123 -------- 30915", kDrawn, false},
        // No usable document: the error text, fetchFailed, the old digits. A short list, an
        // item that is no digit, another issue's document (a stale answer), one without its
        // issue or one cut short never reads as a draw with old digits in the gaps.
        DocumentCase{"fewer_than_five_digits",
                     u"{\"code\":\"3,0,9\",\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:03:00\"}",
                     Text(kFetchErrorText), kOld, true},
        DocumentCase{
            "an_item_that_is_no_digit",
            u"{\"code\":\"1,x,3,,5\",\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:03:00\"}",
            Text(kFetchErrorText), kOld, true},
        DocumentCase{
            "the_previous_issues_document",
            u"{\"issue\":\"20240315-0122\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:02:00\"}",
            Text(kFetchErrorText), kOld, true},
        DocumentCase{"code_without_issue_or_opendate", u"{\"code\":\"3,0,9,1,5\"}", Text(kFetchErrorText),
                     kOld, true},
        DocumentCase{"a_document_cut_short",
                     u"{\"code\":\"3,0,9,1,5\",\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:0",
                     Text(kFetchErrorText), kOld, true},
        DocumentCase{"empty_body", u"", Text(kFetchErrorText), kOld, true},
        DocumentCase{"rejected_key_answer_without_code", u"{\"error\":\"invalid key\"}",
                     Text(kFetchErrorText), kOld, true},
        DocumentCase{"the_word_is_case_sensitive", u"{\"CODE\":\"3,0,9,1,5\"}", Text(kFetchErrorText), kOld,
                     true}),
    [](const auto& param) { return std::string(param.param.name); });

// What is typed, what the form keeps and what is sent are separate columns, because trimming
// changes the kept key while escaping changes only the address.
struct KeyCase
{
    const char* name;
    Text typed;
    Text accessKey;
    Text url;
};

class KeyChoice : public ClientFixture, public ::testing::WithParamInterface<KeyCase>
{};

// No answer is scripted and the returned line is ignored: the key and the address are settled
// whatever the service replies.
TEST_P(KeyChoice, AccessKeyAndAddress)
{
    const KeyCase& c = GetParam();
    t.form.Txtkey.setText(c.typed);

    FetchLatestDraw(t.app);

    // The kept key is the trimmed text without escapes. K1/../x?y#z stays as typed here, while in
    // the address its slashes, question mark and hash become %2F, %3F and %23, so it remains a
    // single path segment.
    EXPECT_EQ(t.form.accessKey, c.accessKey);
    ASSERT_EQ(t.sim.http.requests().size(), 1u);
    EXPECT_EQ(t.sim.http.requests()[0].url, c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Client, KeyChoice,
    ::testing::Values(KeyCase{"empty_box_takes_the_default_key", u"", u"K0c4f1b7e3a5b9f", Text(kIssueUrl)},
                      // Emptiness is tested before trimming, so blanks only give an empty key.
                      KeyCase{"blanks_only_give_an_empty_key", u"   ", u"",
                              u"https://localhost:47443//20240315-0123/HN60.json"},
                      KeyCase{"blanks_around_the_key_are_trimmed", u"  K11112222333344  ", u"K11112222333344",
                              u"https://localhost:47443/K11112222333344/20240315-0123/HN60.json"},
                      // A character that would change the path is sent as data, not as structure.
                      KeyCase{"path_characters_in_the_key_are_escaped", u"K1/../x?y#z", u"K1/../x?y#z",
                              u"https://localhost:47443/K1%2F..%2Fx%3Fy%23z/20240315-0123/HN60.json"}),
    [](const auto& param) { return std::string(param.param.name); });

// A five-minute lottery has 24 * 60 / 5 = 288 issues a day. At 00:03 the first one of the new day
// is not drawn yet, so the request goes back to number 0288 of 14 March.
TEST_F(ClientFixture, AsksForYesterdaysLastIssueRightAfterMidnightOnTheLotterysFeed)
{
    t.selectLottery(2); // five-minute lottery
    t.setTime(0, 3, 0);
    FetchLatestDraw(t.app);
    ASSERT_EQ(t.sim.http.requests().size(), 1u);
    EXPECT_EQ(t.sim.http.requests()[0].url,
              u"https://localhost:47443/K0c4f1b7e3a5b9f/20240314-0288/HN300.json");
}

TEST_F(ClientFixture, DoubleClickOnTheStatusLineFetchesAgain)
{
    // The fixture does not wire the handlers, so this has to come before the double click, or the
    // click would reach no fetch.
    WireDrawData(t.app);
    t.sim.http.answer(
        Text(kIssueUrl),
        u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:03:00\"}");
    // A different caption is put in first, so the draw line found later can only come from the
    // click.
    t.form.Label2.setCaption(u"开奖中→");

    t.form.Label2.dblClick();

    EXPECT_EQ(t.form.Label2.caption(), u"20240315-0123 02:03:00 30915");
    // A single request also shows that wiring the handlers fetches nothing by itself.
    EXPECT_EQ(t.sim.http.requests().size(), 1u);
}

} // namespace
} // namespace tessaly::drawdata
