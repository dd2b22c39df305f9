// The draw client and the history rebuild over real HTTPS (libcurl) against the sandbox's
// draw-results service on loopback.

#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "drawdata/issue_clock.h"
#include "live_service_app.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

using namespace std::chrono_literals;
using testing::LiveServiceApp;
using testsupport::SandboxOptions;
using testsupport::SandboxProcess;

SandboxOptions PublishedAtOnce()
{
    SandboxOptions options;
    options.args = {"--publish-delay-ms", "0"};
    return options;
}

class DrawServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox_ = new SandboxProcess(PublishedAtOnce());
        ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    }
    static void TearDownTestSuite()
    {
        delete sandbox_;
        sandbox_ = nullptr;
    }
    // The sandbox is shared by the suite, so a fault left set would spoil the tests that follow.
    void TearDown() override { sandbox_->setFault("none"); }

    // The five digits of the service's document for an issue, read here independently.
    static Text ServiceDigits(const Text& issueId)
    {
        // Read through the sandbox's own helper, so a mistake in the draw client cannot appear on
        // both sides of a comparison.
        const std::string body =
            sandbox_->getHttps("/K0c4f1b7e3a5b9f/" + ToUtf8(issueId) + "/HN60.json").body;
        const std::size_t at = body.find("\"code\":\"");
        // The marker is 8 characters long, and the next 9 hold five digits with four separators:
        // "1,5,8,2,6" becomes "15826". Without the marker the result is empty and matches no draw.
        return at == std::string::npos ? Text() : KeepDigits(FromUtf8(body.substr(at + 8, 9)));
    }

    static SandboxProcess* sandbox_;
};
SandboxProcess* DrawServiceTest::sandbox_ = nullptr;

TEST_F(DrawServiceTest, FetchesTheLatestDraw)
{
    LiveServiceApp live(*sandbox_);
    const Text issueId = LatestIssueId(*live.app, 0).value();

    const Text line = FetchLatestDraw(*live.app);

    ASSERT_EQ(line.size(), 28u) << ToUtf8(line);
    EXPECT_EQ(Left(line, 13), issueId);
    EXPECT_EQ(live.form.latestCode(), ServiceDigits(issueId));
    EXPECT_EQ(Right(line, 5), live.form.latestCode());
    EXPECT_FALSE(live.form.fetchFailed);
}

TEST_F(DrawServiceTest, AnUnknownKeyGivesTheErrorText)
{
    LiveServiceApp live(*sandbox_);
    live.form.Txtkey.setText(u"Kdeadbeefdeadbe");
    live.form.latestDraw.digits = {u'1', u'2', u'3', u'4', u'5'};

    EXPECT_EQ(FetchLatestDraw(*live.app), kFetchErrorText);
    EXPECT_TRUE(live.form.fetchFailed);
    EXPECT_EQ(live.form.latestDigits, (std::array<Text, 5>{u"1", u"2", u"3", u"4", u"5"}));
}

TEST_F(DrawServiceTest, AStalledServiceGivesTheErrorTextWithinTheConfiguredTimeOut)
{
    // The time-out is 600 ms. The bounds below allow 50 ms less for timer differences and a second
    // more for a slow machine; an instant failure would break the lower one.
    LiveServiceApp live(*sandbox_, 600);
    ASSERT_TRUE(sandbox_->setFault("stall"));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchLatestDraw(*live.app), kFetchErrorText);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(live.form.fetchFailed);
    EXPECT_GE(took, 550ms);
    EXPECT_LT(took, 1600ms);
}

TEST_F(DrawServiceTest, AServerCertificateFromAnotherCaIsRejected)
{
    SandboxProcess other(PublishedAtOnce());
    ASSERT_TRUE(other.running()) << other.error();
    // zephrin.ini trusts the first sandbox's CA; the service answering is the second one.
    LiveServiceApp live(other, 3000, sandbox_->caFile());

    EXPECT_EQ(FetchLatestDraw(*live.app), kFetchErrorText);
    EXPECT_TRUE(live.form.fetchFailed);

    LiveServiceApp trusting(other);
    // The same service gives a whole line once its own CA is trusted, so the rejection above was
    // due to the certificate.
    EXPECT_EQ(FetchLatestDraw(*trusting.app).size(), 28u);
}

TEST_F(DrawServiceTest, ContentFaultsOfTheServiceKeepTheLineWhole)
{
    LiveServiceApp live(*sandbox_);
    live.form.latestDraw.digits = {u'9', u'9', u'9', u'9', u'9'};
    const Text issueId = LatestIssueId(*live.app, 0).value();

    // A short code list is no draw: the error text, and the digits stay as they were.
    ASSERT_TRUE(sandbox_->setFault("short-code"));
    EXPECT_EQ(FetchLatestDraw(*live.app), kFetchErrorText);
    EXPECT_TRUE(live.form.fetchFailed);
    EXPECT_EQ(live.form.latestDigits, (std::array<Text, 5>{u"9", u"9", u"9", u"9", u"9"}));

    ASSERT_TRUE(sandbox_->setFault("malformed"));
    const Text malformed = FetchLatestDraw(*live.app);
    EXPECT_TRUE(malformed == kFetchErrorText || malformed.size() == 28u) << ToUtf8(malformed);
    for (const Text& digit : live.form.latestDigits)
        EXPECT_TRUE(digit.size() == 1 && IsAsciiDigit(digit[0]));
}

// Valid JSON in another layout than the service's usual one is the same draw: blanks after the
// colons, or another member whose name ends in code put first with other digits.
TEST_F(DrawServiceTest, AnyJsonLayoutOfTheDocumentGivesThePublishedDraw)
{
    LiveServiceApp live(*sandbox_);
    const Text issueId = LatestIssueId(*live.app, 0).value();
    const Text published = ServiceDigits(issueId);
    ASSERT_EQ(published.size(), 5u);

    for (const char* fault : {"blank-colon", "code-inside"}) {
        ASSERT_TRUE(sandbox_->setFault(fault));
        live.form.latestDraw = {};
        const Text line = FetchLatestDraw(*live.app);
        EXPECT_EQ(line.substr(0, 14), issueId + u" ") << fault;
        EXPECT_EQ(Right(line, 5), published) << fault;
        EXPECT_EQ(live.form.latestCode(), published) << fault;
        EXPECT_FALSE(live.form.fetchFailed) << fault;
    }
}

TEST_F(DrawServiceTest, RebuildsThirtyHistoryLines)
{
    LiveServiceApp live(*sandbox_);
    // Tjiange gives the number of lines to rebuild, the 30 counted below.
    live.form.Tjiange.setText(u"30");
    live.form.Tnew.setText(u"0");
    // The number of the newest issue; the expected lines count back from it.
    const int n = PeriodsElapsed(*live.app);

    Ctj_Click(*live.app);

    std::vector<Text> lines = Split(live.form.Ttj.text(), kCrLf);
    // Each line ends with CR LF, the last one too, so 30 lines split into 31 parts with an empty
    // one at the end.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_TRUE(lines.back().empty());
    lines.pop_back();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Text issueId = IssueId(live.sim.clock.now().date, n - static_cast<int>(k));
        const Text digits = ServiceDigits(issueId);
        // A line has the issue's last four digits, the draw in one piece and then digit by digit:
        // issue 0754 with 15826 gives "0754 15826 1 5 8 2 6".
        Text expected = Right(issueId, 4) + u" " + digits;
        for (char16_t d : digits)
            expected += Text(u" ") + d;
        EXPECT_EQ(lines[k], expected);
    }
}

} // namespace
} // namespace tessaly::drawdata
