#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>
#include <random>

namespace tessaly::drawdata {
namespace {

constexpr TextView kIssue = u"20240315-0123";
constexpr TextView kFeed = u"/HN60.json";

struct ReadCase
{
    const char* name;
    Text body;
    std::optional<Text> code; ///< the digits read, none when the body is refused
    Text drawTime = u"02:03:00";
};

class DocumentReader : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(DocumentReader, ReadsTheDrawByNameOrRefusesTheBody)
{
    const ReadCase& c = GetParam();
    const std::optional<DrawDocument> document = ReadDrawDocument(c.body, kIssue, kFeed);
    ASSERT_EQ(document.has_value(), c.code.has_value()) << ToUtf8(c.body);
    if (!document)
        return;
    EXPECT_EQ(CodeOf(*document), *c.code);
    EXPECT_EQ(document->issue, kIssue);
    EXPECT_EQ(document->feed, kFeed);
    EXPECT_EQ(document->drawTime, c.drawTime);
}

INSTANTIATE_TEST_SUITE_P(
    AnyJsonLayout, DocumentReader,
    ::testing::Values(
        ReadCase{"compact",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:03:00\"}",
                 u"30915"},
        ReadCase{
            "blanks_around_every_token",
            u" {\r\n\t\"issue\" : \"20240315-0123\" ,\n  \"code\": \"3,0,9,1,5\",\"opendate\" :\"2024-03-15 "
            u"02:03:00\"\r\n}\n",
            u"30915"},
        ReadCase{"members_reordered",
                 u"{\"opendate\":\"2024-03-15 02:03:00\",\"code\":\"3,0,9,1,5\",\"issue\":\"20240315-0123\"}",
                 u"30915"},
        // Other members, even ones whose names end in code or that hold a code of their own
        // further down, are not the draw's.
        ReadCase{
            "extra_members_of_every_kind",
            u"{\"zipcode\":\"7,2,4,6,8\",\"opencode\":\"1,1,1,1,1\",\"next\":{\"issue\":\"20240315-0124\","
            u"\"code\":\"9,9,9,9,9\"},\"list\":[{\"code\":\"8,8,8,8,8\"},null,true,-1.5e3],\"sum\":18,"
            u"\"code\":\"3,0,9,1,5\",\"issue\":\"20240315-0123\",\"opendate\":\"2024-03-15 02:03:00\","
            u"\"名\":\"开奖\"}",
            u"30915"},
        ReadCase{"escaped_characters_in_the_values",
                 u"{\"issue\":\"20240315\\u002d0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 "
                 u"02:03:00\"}",
                 u"30915"},
        ReadCase{"a_member_name_spelled_with_escapes",
                 u"{\"issue\":\"20240315-0123\",\"\\u0063\\u006fde\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 "
                 u"02:03:00\"}",
                 u"30915"},
        // The draw time is only a time when it is one; the draw is still the draw.
        ReadCase{"no_opendate", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\"}", u"30915",
                 u"--------"},
        ReadCase{"opendate_of_another_form",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"02:03\"}", u"30915",
                 u"--------"},
        ReadCase{"opendate_with_no_time_of_day",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 24:03:00\"}",
                 u"30915", u"--------"},
        ReadCase{"opendate_not_a_text",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":1710468180}", u"30915",
                 u"--------"},

        ReadCase{"empty", u"", std::nullopt},
        ReadCase{"an_error_page", u"<html>502 Bad Gateway</html>", std::nullopt},
        ReadCase{"cut_short",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:0",
                 std::nullopt},
        ReadCase{"text_after_the_object", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\"} x",
                 std::nullopt},
        ReadCase{"single_quotes", u"{'issue':'20240315-0123','code':'3,0,9,1,5'}", std::nullopt},
        ReadCase{"a_trailing_comma", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\",}", std::nullopt},
        ReadCase{"a_comment", u"{\"issue\":\"20240315-0123\",/* */\"code\":\"3,0,9,1,5\"}", std::nullopt},
        ReadCase{"the_object_inside_an_array", u"[{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\"}]",
                 std::nullopt},
        ReadCase{"the_previous_issue", u"{\"issue\":\"20240315-0122\",\"code\":\"3,0,9,1,5\"}", std::nullopt},
        ReadCase{"no_issue", u"{\"code\":\"3,0,9,1,5\",\"opendate\":\"2024-03-15 02:03:00\"}", std::nullopt},
        ReadCase{"issue_as_a_number", u"{\"issue\":202403150123,\"code\":\"3,0,9,1,5\"}", std::nullopt},
        ReadCase{"code_only_in_another_member", u"{\"issue\":\"20240315-0123\",\"zipcode\":\"3,0,9,1,5\"}",
                 std::nullopt},
        ReadCase{"code_only_inside_another_value",
                 u"{\"issue\":\"20240315-0123\",\"d\":{\"code\":\"3,0,9,1,5\"}}", std::nullopt},
        ReadCase{"the_names_are_case_sensitive", u"{\"ISSUE\":\"20240315-0123\",\"CODE\":\"3,0,9,1,5\"}",
                 std::nullopt},
        ReadCase{"code_as_a_number", u"{\"issue\":\"20240315-0123\",\"code\":30915}", std::nullopt},
        ReadCase{"code_short", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9\"}", std::nullopt},
        ReadCase{"code_with_a_sixth_digit", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5,6\"}",
                 std::nullopt},
        ReadCase{"code_with_two_characters_last", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,55\"}",
                 std::nullopt},
        ReadCase{"code_with_a_blank_inside", u"{\"issue\":\"20240315-0123\",\"code\":\"3, 0,9,1,5\"}",
                 std::nullopt},
        ReadCase{"code_without_commas", u"{\"issue\":\"20240315-0123\",\"code\":\"30915\"}", std::nullopt},
        ReadCase{"code_with_a_letter", u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,x,1,5\"}", std::nullopt},
        // Named twice, either could be the draw: neither is taken.
        ReadCase{"code_named_twice",
                 u"{\"issue\":\"20240315-0123\",\"code\":\"1,2,3,4,5\",\"code\":\"3,0,9,1,5\"}",
                 std::nullopt},
        ReadCase{"issue_named_twice",
                 u"{\"issue\":\"20240315-0122\",\"code\":\"3,0,9,1,5\",\"issue\":\"20240315-0123\"}",
                 std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// Bodies as a rough service or a broken link gives them: a body that is not one JSON text is
// refused wherever its fault is.
Text WithLoneSurrogate()
{
    Text body = u"{\"issue\":\"20240315-0123\",\"note\":\"";
    body.push_back(static_cast<char16_t>(0xD800));
    return body + u"\"\",\"code\":\"3,0,9,1,5\"}";
}

INSTANTIATE_TEST_SUITE_P(RoughBodies, DocumentReader,
                         ::testing::Values(ReadCase{"text_after_a_nul_after_the_object",
                                                    u"{\"issue\":\"20240315-0123\",\"code\":\"3,0,9,1,5\"}" +
                                                        Text(1, u'\0') + u"<html>502 Bad Gateway</html>",
                                                    std::nullopt},
                                           ReadCase{"a_lone_surrogate_before_a_quote", WithLoneSurrogate(),
                                                    std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

// Documents built member by member, in random order, with random blanks and other members,
// some of them cut short: each body's fate is known from how it was built, and the client
// must give exactly that: the draw's line and digits, or the error text with the old digits.
struct BuiltBody
{
    Text body;
    std::optional<Text> code; ///< what a reader must find
};

BuiltBody RandomDocument(std::mt19937& rng)
{
    auto roll = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto blanks = [&] {
        static const std::array<Text, 5> kBlanks{u"", u"", u" ", u"\r\n", u"\t "};
        return kBlanks[static_cast<std::size_t>(roll(5))];
    };
    Text code;
    for (int i = 0; i < 5; ++i)
        code += Text(1, static_cast<char16_t>(u'0' + roll(10)));
    Text list;
    for (std::size_t i = 0; i < code.size(); ++i)
        list += (i ? u"," : u"") + Text(1, code[i]);

    std::vector<Text> members;
    auto member = [&](TextView name, TextView value) {
        members.push_back(blanks() + u"\"" + Text(name) + u"\"" + blanks() + u":" + blanks() + Text(value) +
                          blanks());
    };
    // Now and then the issue is another's or missing, the code short, a number or missing.
    const int issueForm = roll(6);
    if (issueForm == 0)
        member(u"issue", u"\"20240315-0122\"");
    else if (issueForm > 1)
        member(u"issue", u"\"20240315-0123\"");
    const int codeForm = roll(8);
    if (codeForm == 0)
        member(u"code", u"\"" + list.substr(0, 7) + u"\"");
    else if (codeForm == 1)
        member(u"code", code);
    else if (codeForm > 2)
        member(u"code", u"\"" + list + u"\"");
    bool usable = issueForm > 1 && codeForm > 2;
    if (roll(2))
        member(u"opendate", u"\"2024-03-15 02:03:00\"");
    for (int extra = roll(4); extra > 0; --extra) {
        switch (roll(4)) {
        case 0:
            member(u"zipcode", u"\"9,9,9,9,9\"");
            break;
        case 1:
            member(u"nested", u"{\"code\":\"8,8,8,8,8\",\"issue\":\"20240315-0123\"}");
            break;
        case 2:
            member(u"list", u"[1, \"code\", null]");
            break;
        default:
            member(u"sum", u"-12.5e1");
        }
    }
    std::shuffle(members.begin(), members.end(), rng);
    Text body = blanks() + u"{";
    for (std::size_t i = 0; i < members.size(); ++i)
        body += (i ? u"," : u"") + members[i];
    body += u"}" + blanks();
    if (roll(6) == 0) {
        // Cut anywhere before the closing brace: no JSON any more.
        body.resize(static_cast<std::size_t>(roll(static_cast<int>(body.rfind(u'}')))));
        usable = false;
    }
    return {body, usable ? std::optional(code) : std::nullopt};
}

TEST(DrawDocumentFuzz, EveryBuiltBodyIsReadOrRefusedAsItWasBuilt)
{
    testing::SimApp t;
    t.selectLottery(0);
    t.setTime(2, 3, 30); // the latest issue is 20240315-0123
    Text body;
    t.sim.http.setResponder([&body](const Text&) { return platform::sim::ScriptedHttp::Answer{body, 0}; });
    std::mt19937 rng(20240315);
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        const BuiltBody built = RandomDocument(rng);
        body = built.body;
        t.form.latestDraw = {};
        const Text line = FetchLatestDraw(t.app);
        if (!built.code) {
            ASSERT_EQ(line, kFetchErrorText) << ToUtf8(body);
            EXPECT_TRUE(t.form.fetchFailed);
            EXPECT_TRUE(t.form.latestDraw.issue.empty()) << "a refused document is no draw";
            continue;
        }
        ++read;
        ASSERT_EQ(Right(line, 5), *built.code) << ToUtf8(body);
        ASSERT_TRUE(line.starts_with(u"20240315-0123 ")) << ToUtf8(body);
        ASSERT_EQ(line.size(), 28u);
        EXPECT_FALSE(t.form.fetchFailed);
        EXPECT_EQ(t.form.latestCode(), *built.code);
        EXPECT_EQ(t.form.latestDraw.issue, u"20240315-0123");
        EXPECT_EQ(t.form.latestDraw.feed, u"/HN60.json");
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(t.form.latestDigits[i], Text(1, (*built.code)[i]));
        EXPECT_EQ(FetchHistoryLine(t.app, 0).substr(0, 10), u"0123 " + *built.code);
    }
    // Both sides are reached.
    EXPECT_GT(read, 1000);
    EXPECT_LT(read, 4000);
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
