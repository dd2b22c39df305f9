// The sandbox's draw-results service, checked the way the program reads it: by the positions of
// the members issue, code and opendate in the body.

#include "support/sandbox_process.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

namespace tessaly::testsupport {
namespace {

using namespace std::chrono_literals;

// DrawPath puts this key in the path unless a test names another. The shared process is started
// without a --key option and is expected to accept it.
constexpr const char* kKey = "K0c4f1b7e3a5b9f";

struct Drawn
{
    std::string issue;
    // Runs from 0 to one second less than the period length, as it is the remainder after the last
    // whole period.
    int secondsAgo; ///< since its draw time
};

/// The latest drawn issue by the local clock, as the program names it (never the first period of
/// the day, to keep the test simple: a minute after midnight it waits for the next period).
Drawn LatestIssue(int periodMinutes)
{
    // Goes round again only during the first period of the day, so a five-minute feed can keep a
    // test here for nearly five minutes after midnight.
    for (;;) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const int seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
        // The whole periods finished since midnight, which is also the number of the last one
        // drawn, as numbering starts at 1. At 10:07:30 with five-minute periods, 36450 / 300 gives
        // 121; that period ended at second 36300, so secondsAgo is 150.
        const int elapsed = seconds / (periodMinutes * 60);
        if (elapsed == 0) {
            std::this_thread::sleep_for(1s);
            continue;
        }
        char id[32];
        // Gives 13 characters: eight date digits, a hyphen and four digits. The tests cut the date
        // with substr(0, 8) and the number with substr(9), so the widths must stay fixed.
        std::snprintf(id, sizeof id, "%04d%02d%02d-%04d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      elapsed);
        return {id, seconds - elapsed * periodMinutes * 60};
    }
}

/// The value that follows key word `word` at the offsets the program uses, or "" when the text
/// does not hold the word with a quote, colon, quote after it.
std::string ValueAt(const std::string& body, const std::string& word, std::size_t length)
{
    const auto at = body.find(word);
    // The word is searched without its opening quote, so the first occurrence anywhere in the body
    // decides, even one inside another value. A blank after the colon also makes the comparison
    // fail and gives "".
    if (at == std::string::npos || body.compare(at + word.size(), 3, "\":\"") != 0) {
        return {};
    }
    // Takes a fixed number of characters and does not stop at the closing quote. A shorter value
    // therefore brings the text after it along, which IsDigitList then rejects.
    return body.substr(at + word.size() + 3, length);
}

bool IsDigitList(const std::string& code)
{
    // Five digits with four commas between them, as in "1,2,3,4,5", make nine characters.
    if (code.size() != 9) {
        return false;
    }
    for (std::size_t i = 0; i < 9; ++i) {
        // Even positions must hold a digit and odd ones a comma. The cast is needed because
        // std::isdigit is undefined for a negative char.
        if (i % 2 == 0 ? !std::isdigit(static_cast<unsigned char>(code[i])) : code[i] != ',') {
            return false;
        }
    }
    return true;
}

SandboxOptions Options(std::vector<std::string> args)
{
    SandboxOptions options;
    options.args = std::move(args);
    return options;
}

// The feed brings its own leading slash and the .json ending. An empty key leaves two slashes at
// the start of the path.
std::string DrawPath(const std::string& issue, const std::string& feed, const std::string& key = kKey)
{
    return "/" + key + "/" + issue + feed;
}

// One sandbox process serves the whole suite. Tests that need other start options or counters at
// zero start a process of their own.
class SandboxService : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // With no publish delay an issue can be fetched as soon as it is drawn, so the result of
        // LatestIssue is usable at once.
        sandbox_ = new SandboxProcess(Options({"--publish-delay-ms", "0"}));
        ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    }
    static void TearDownTestSuite()
    {
        delete sandbox_;
        sandbox_ = nullptr;
    }
    void TearDown() override
    {
        // Fault and delay live in the shared process and would leak into the next test. Resetting
        // them here also covers a test that a failed ASSERT ended early.
        sandbox_->setFault("none");
        sandbox_->post("/control/publish-delay?ms=0");
    }
    static SandboxProcess* sandbox_;
};
SandboxProcess* SandboxService::sandbox_ = nullptr;

TEST_F(SandboxService, EveryFeedAnswersAPublishedIssueWithTheThreeMembersWhereTheClientLooks)
{
    // The number is the period length in minutes, which decides the issue number: at 10:07:30 the
    // last issue is 0607 for a one-minute feed and 0121 for a five-minute one.
    const std::vector<std::pair<std::string, int>> feeds = {
        {"/HN60.json", 1},   {"/TXFFC.json", 1}, {"/HN300.json", 5}, {"/RB60.json", 1},
        {"/XG60.json", 1},   {"/QQFFC.json", 1}, {"/YN60.json", 1},  {"/QIQFFC.json", 1},
        {"/BTCFFC.json", 1}, {"/YN300.json", 5}, {"/CQFFC.json", 1}, {"/BABTCFFC.json", 1},
    };
    for (const auto& [feed, minutes] : feeds) {
        // Asked again for each feed, since the period length differs and a new minute may begin
        // during the loop.
        const Drawn drawn = LatestIssue(minutes);
        const HttpReply reply = sandbox_->getHttps(DrawPath(drawn.issue, feed));
        ASSERT_EQ(reply.status, 200) << feed;
        EXPECT_EQ(ValueAt(reply.body, "issue", 13), drawn.issue) << reply.body;
        EXPECT_TRUE(IsDigitList(ValueAt(reply.body, "code", 9))) << reply.body;
        const std::string opendate = ValueAt(reply.body, "opendate", 19);
        // The size must hold before the substr and stoi calls below, which throw on text that is
        // too short or has no digits.
        ASSERT_EQ(opendate.size(), 19u) << reply.body;
        // The draw time is the period's end: a whole multiple of the period length.
        const int minute = std::stoi(opendate.substr(14, 2));
        // This only tells something for the five-minute feeds, as any minute divides by 1. A
        // minute of 07 would leave 2 and fail.
        EXPECT_EQ(minute % minutes, 0) << opendate;
        EXPECT_EQ(opendate.substr(17, 2), "00") << opendate;
        // The two dates can be compared directly because LatestIssue stops at 1439 for one-minute
        // feeds. The day's last issue is drawn at midnight, when the date has already changed.
        EXPECT_EQ(opendate.substr(0, 4) + opendate.substr(5, 2) + opendate.substr(8, 2),
                  drawn.issue.substr(0, 8));
    }
}

TEST_F(SandboxService, DigitsDependOnlyOnFeedAndIssueAndTheMemberOrderVaries)
{
    const Drawn drawn = LatestIssue(1);
    const std::string first = sandbox_->getHttps(DrawPath(drawn.issue, "/HN60.json")).body;
    // Compares the whole body, so the member order must repeat for the same issue as well as the
    // digits.
    EXPECT_EQ(sandbox_->getHttps(DrawPath(drawn.issue, "/HN60.json")).body, first);

    // A second process shares no memory with the first, so equal digits rule out a seed picked at
    // start-up.
    SandboxProcess other(Options({"--publish-delay-ms", "0"}));
    ASSERT_TRUE(other.running()) << other.error();
    EXPECT_EQ(ValueAt(other.getHttps(DrawPath(drawn.issue, "/HN60.json")).body, "code", 9),
              ValueAt(first, "code", 9));

    // Over a day's first twenty issues the code member is not always in the same place, and the
    // digits are not all the same.
    std::set<std::size_t> codePlaces;
    std::set<std::string> codes;
    const std::string day = drawn.issue.substr(0, 8);
    for (int period = 1; period <= 20; ++period) {
        char id[32];
        std::snprintf(id, sizeof id, "%s-%04d", day.c_str(), period);
        const std::string body = sandbox_->getHttps(DrawPath(id, "/TXFFC.json")).body;
        codePlaces.insert(body.find("code"));
        codes.insert(ValueAt(body, "code", 9));
    }
    // At least three different offsets, and below at least eleven different digit lists among the
    // twenty issues.
    EXPECT_GT(codePlaces.size(), 2u);
    EXPECT_GT(codes.size(), 10u);
}

TEST_F(SandboxService, RefusesUnknownAndEmptyKeysWithoutTheWordCode)
{
    const Drawn drawn = LatestIssue(1);
    // A key of the usual shape that was not given, an empty one, and kKey with only its first
    // letter in lower case, so the key comparison must respect case.
    for (const std::string key : {"Kffffffffffffff", "", "k0c4f1b7e3a5b9f"}) {
        const HttpReply reply = sandbox_->getHttps(DrawPath(drawn.issue, "/HN60.json", key));
        // Which status comes back is left open. A status of 0 is what getHttps gives when no whole
        // answer arrives, so the refusal must be a real reply.
        EXPECT_NE(reply.status, 0) << "key '" << key << "'";
        EXPECT_EQ(reply.body.find("code"), std::string::npos) << reply.body;
    }
}

TEST_F(SandboxService, AcceptsTheKeysItIsGiven)
{
    // Both --key options must count, and kKey must be refused here: keys given on the command line
    // replace the built-in one.
    SandboxProcess custom(
        Options({"--key", "K11111111111111", "--key", "K22222222222222", "--publish-delay-ms", "0"}));
    ASSERT_TRUE(custom.running()) << custom.error();
    const Drawn drawn = LatestIssue(1);
    for (const auto& [key, accepted] :
         {std::pair{"K11111111111111", true}, {"K22222222222222", true}, {kKey, false}}) {
        const std::string body = custom.getHttps(DrawPath(drawn.issue, "/HN60.json", key)).body;
        EXPECT_EQ(body.find("\"code\"") != std::string::npos, accepted) << key << ": " << body;
    }
}

TEST_F(SandboxService, WithholdsAnIssueUntilItsPublishDelayHasPassed)
{
    const Drawn drawn = LatestIssue(1);
    const std::string path = DrawPath(drawn.issue, "/HN60.json");
    // Shows the issue is published without a delay, so that its absence further down can only come
    // from the delay.
    ASSERT_NE(sandbox_->getHttps(path).body.find("code"), std::string::npos);

    // An issue drawn s seconds ago is withheld while the delay is longer than s.
    ASSERT_TRUE(
        sandbox_->post("/control/publish-delay?ms=" + std::to_string((drawn.secondsAgo + 120) * 1000)).ok());
    // For an issue drawn 30 seconds ago the delay is 150000 ms, which leaves two minutes before
    // publication. A slow test run does not reach that moment.
    const HttpReply withheld = sandbox_->getHttps(path);
    EXPECT_EQ(withheld.status, 200);
    EXPECT_EQ(withheld.body.find("code"), std::string::npos) << withheld.body;

    // The issue now running, and today's last (drawn at the coming midnight), are never published.
    sandbox_->post("/control/publish-delay?ms=0");
    const std::string day = drawn.issue.substr(0, 8);
    // Skips the date and hyphen: "0607" becomes 607, and the running period is 608. The sum stays
    // within the day, since LatestIssue gives at most 1439 here.
    const int running = std::stoi(drawn.issue.substr(9)) + 1;
    char id[32];
    std::snprintf(id, sizeof id, "%s-%04d", day.c_str(), running);
    for (const std::string& future : {std::string(id), day + "-1440"}) {
        EXPECT_EQ(sandbox_->getHttps(DrawPath(future, "/HN60.json")).body.find("code"), std::string::npos)
            << future;
    }
}

TEST_F(SandboxService, NamesNoIssueOutsideTheDay)
{
    const std::string day = LatestIssue(1).issue.substr(0, 8);
    // A day has 1440 one-minute and 288 five-minute periods, so 1441 and 0289 are the first
    // numbers past the end, and 0000 lies before the first. The fourth path has a well-formed date
    // that is not in the calendar, the last an unknown feed.
    for (const auto& path : {DrawPath(day + "-0000", "/HN60.json"), DrawPath(day + "-1441", "/HN60.json"),
                             DrawPath(day + "-0289", "/HN300.json"), DrawPath("20240231-0001", "/HN60.json"),
                             DrawPath(day + "-0001", "/NOPE.json")}) {
        // An issue that is valid but not yet published gets status 200 without digits instead, so
        // the two cases can be told apart.
        EXPECT_EQ(sandbox_->getHttps(path).status, 404) << path;
    }
}

// A member of /control/stats, or -1 when the reply does not hold it.
long StatOf(const SandboxProcess& sandbox, const std::string& name)
{
    const std::string body = sandbox.get("/control/stats").body;
    const std::string word = "\"" + name + "\":";
    const auto at = body.find(word);
    // The number stands unquoted after the colon, and stol stops at the first character that is
    // not a digit. With -1 for a missing member, a lost counter cannot pass for a count of 0.
    return at == std::string::npos ? -1 : std::stol(body.substr(at + word.size()));
}

// A script tells "the client got a draw" from "the client asked" by drawsServed: only a document
// with a drawn issue's digits, to a known key and unspoilt, counts.
TEST_F(SandboxService, CountsAsServedOnlyTheDrawnDigitsToAKnownKey)
{
    // Needs its own process: the shared one has already counted the requests of other tests.
    SandboxProcess fresh(Options({"--publish-delay-ms", "0"}));
    ASSERT_TRUE(fresh.running()) << fresh.error();
    const Drawn drawn = LatestIssue(1);
    const std::string day = drawn.issue.substr(0, 8);
    ASSERT_EQ(StatOf(fresh, "drawsServed"), 0);

    EXPECT_NE(fresh.getHttps(DrawPath(drawn.issue, "/HN60.json", "Kffffffffffffff")).body, "");
    EXPECT_NE(fresh.getHttps(DrawPath(day + "-1440", "/HN60.json")).body, ""); // not drawn yet
    // The last argument limits the fault to one request, so the good request further down is
    // answered normally without a reset.
    ASSERT_TRUE(fresh.setFault("short-code", 0, 1));
    EXPECT_NE(fresh.getHttps(DrawPath(drawn.issue, "/HN60.json")).body, "");
    EXPECT_EQ(StatOf(fresh, "drawsServed"), 0);

    ASSERT_NE(fresh.getHttps(DrawPath(drawn.issue, "/HN60.json")).body.find("code"), std::string::npos);
    EXPECT_EQ(StatOf(fresh, "drawsServed"), 1);
    // Three requests that were not served plus one that was. Reading the statistics does not count
    // as a draw request.
    EXPECT_EQ(StatOf(fresh, "drawRequests"), 4);
}

// Each content fault spoils the published document in its own way; the transport faults below.
TEST_F(SandboxService, ContentFaultsSpoilTheDocumentAsNamed)
{
    const Drawn drawn = LatestIssue(1);
    const std::string path = DrawPath(drawn.issue, "/HN60.json");
    // The unspoilt answer is the reference for every fault below, and the service must return to
    // exactly this text at the end.
    const std::string good = sandbox_->getHttps(path).body;
    const std::string code = ValueAt(good, "code", 9);

    ASSERT_TRUE(sandbox_->setFault("short-code"));
    const std::string shortCode = sandbox_->getHttps(path).body;
    // Five characters of a list such as "1,2,3,4,5" are "1,2,3", so three digits remain. The
    // closing quote in the search text proves that the value ends there.
    EXPECT_NE(shortCode.find("\"code\":\"" + code.substr(0, 5) + "\""), std::string::npos) << shortCode;

    ASSERT_TRUE(sandbox_->setFault("wrong-issue"));
    const std::string wrong = ValueAt(sandbox_->getHttps(path).body, "issue", 13);
    EXPECT_EQ(wrong.size(), 13u);
    EXPECT_NE(wrong, drawn.issue);

    ASSERT_TRUE(sandbox_->setFault("code-inside"));
    const std::string inside = sandbox_->getHttps(path).body;
    // Normally the quoted name is found one position before the bare word, say 10 against 11, and
    // this comparison fails. It holds only when the word also occurs earlier, inside another
    // value.
    EXPECT_LT(inside.find("code"), inside.find("\"code\"")) << inside;
    EXPECT_TRUE(IsDigitList(ValueAt(inside, "code", 9))) << inside; // what the client takes
    EXPECT_NE(inside.find("\"code\":\"" + code + "\""), std::string::npos) << inside;

    ASSERT_TRUE(sandbox_->setFault("stale"));
    const std::string stale = sandbox_->getHttps(path).body;
    const std::string staleIssue = ValueAt(stale, "issue", 13);
    EXPECT_NE(staleIssue, drawn.issue) << stale;
    EXPECT_EQ(stale.find("\"code\":\"" + code + "\""), std::string::npos) << "the previous issue's digits";

    ASSERT_TRUE(sandbox_->setFault("blank-colon"));
    const std::string blank = sandbox_->getHttps(path).body;
    // Searched as plain text because ValueAt gives "" when a blank follows the colon.
    EXPECT_NE(blank.find("\"code\": \"" + code + "\""), std::string::npos) << blank;
    EXPECT_NE(blank.find("\"issue\": \"" + drawn.issue + "\""), std::string::npos) << blank;

    // For this fault the number is how long it lasts in milliseconds; the sleep of 800 ms below
    // outlasts it by 100.
    ASSERT_TRUE(sandbox_->setFault("down", 700));
    EXPECT_EQ(sandbox_->getHttps(path).status, 503);
    EXPECT_EQ(sandbox_->getHttps(path).body.find("code"), std::string::npos);
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(sandbox_->getHttps(path).body, good) << "down ends by itself";

    ASSERT_TRUE(sandbox_->setFault("malformed"));
    const std::string malformed = sandbox_->getHttps(path).body;
    EXPECT_NE(malformed.find("code"), std::string::npos);
    // The word is still there, so a reader that only looks for it goes on to take a value that is
    // no digit list.
    EXPECT_FALSE(IsDigitList(ValueAt(malformed, "code", 9))) << malformed;
    EXPECT_EQ(malformed.find("opendate"), std::string::npos);

    ASSERT_TRUE(sandbox_->setFault("none"));
    EXPECT_EQ(sandbox_->getHttps(path).body, good);
}

TEST_F(SandboxService, DelayAnswersLateStallNeverAnswersCloseCutsTheBody)
{
    const std::string path = DrawPath(LatestIssue(1).issue, "/HN60.json");

    // Here the number is the wait before the answer, and the fault applies to one request. The
    // steady clock keeps the measurement free of changes to the system time.
    ASSERT_TRUE(sandbox_->setFault("delay", 600, 1));
    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(sandbox_->getHttps(path).body.find("code"), std::string::npos);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);

    ASSERT_TRUE(sandbox_->setFault("stall", 0, 1));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(sandbox_->getHttps(path, 800ms).status, 0);
    // Shows that the client waited for its own 800 ms limit instead of failing at once. The bound
    // is 100 ms lower to allow for an early timer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);

    ASSERT_TRUE(sandbox_->setFault("close", 0, 1));
    EXPECT_EQ(sandbox_->getHttps(path).status, 0); // the client sees the connection end early

    // The counts ran out: the service answers normally again, and the stalled answer did not
    // hold it up.
    EXPECT_NE(sandbox_->getHttps(path).body.find("code"), std::string::npos);
    const HttpReply fault = sandbox_->get("/control/fault");
    EXPECT_NE(fault.body.find("\"none\""), std::string::npos) << fault.body;
}

TEST_F(SandboxService, AFaultGivenOnTheCommandLineSpoilsEveryAnswer)
{
    SandboxProcess faulty(Options({"--fault", "short-code", "--publish-delay-ms", "0"}));
    ASSERT_TRUE(faulty.running()) << faulty.error();
    const std::string path = DrawPath(LatestIssue(1).issue, "/HN60.json");
    for (int i = 0; i < 3; ++i) {
        const std::string body = faulty.getHttps(path).body;
        EXPECT_FALSE(IsDigitList(ValueAt(body, "code", 9))) << body;
        // The value still begins where the client looks, with five characters present. Reading
        // nine runs past the closing quote, which is why the check above fails.
        EXPECT_EQ(ValueAt(body, "code", 5).size(), 5u) << body;
    }
    EXPECT_FALSE(faulty.setFault("no-such-fault"));
}

// The page reads its fault from /bet/fault; the control names it, with each kind's own amount.
TEST_F(SandboxService, APageFaultIsSetWithItsDefaultAmountAndAnUnknownOneIsRefused)
{
    EXPECT_EQ(sandbox_->post("/control/page-fault?kind=zoom").status, 200);
    EXPECT_EQ(sandbox_->get("/bet/fault").body, R"({"amount":125,"kind":"zoom"})");
    EXPECT_EQ(sandbox_->post("/control/page-fault?kind=scroll&amount=12").status, 200);
    EXPECT_EQ(sandbox_->get("/control/page-fault").body, R"({"amount":12,"kind":"scroll"})");
    EXPECT_EQ(sandbox_->post("/control/page-fault?kind=tilt").status, 400);
    EXPECT_EQ(sandbox_->post("/control/page-fault?kind=slow-bet&amount=-5").status, 400);
    EXPECT_EQ(sandbox_->post("/control/page-fault?kind=none").status, 200);
    EXPECT_EQ(sandbox_->get("/bet/fault").body, R"({"amount":0,"kind":"none"})");
}

TEST_F(SandboxService, StopsPromptlyEvenWithAnAnswerStalled)
{
    SandboxProcess stalled(Options({"--fault", "stall", "--publish-delay-ms", "0"}));
    ASSERT_TRUE(stalled.running()) << stalled.error();
    // The request blocks for up to three seconds, so it runs on its own thread while the test
    // stops the process.
    std::thread client([&] { stalled.getHttps(DrawPath(LatestIssue(1).issue, "/HN60.json"), 3s); });
    // Lets the request arrive and stall first; otherwise stop would be timed with nothing pending.
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    stalled.stop();
    // The client would wait about 2.8 seconds more, so a stop that waited for it would exceed this
    // bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    // The thread uses stalled by reference and must end before that object goes. Destroying a
    // thread that was not joined would also end the whole test program.
    client.join();
}

} // namespace
} // namespace tessaly::testsupport
