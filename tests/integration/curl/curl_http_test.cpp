// The real HTTPS client against the sandbox on loopback: TLS verified against the sandbox's own
// CA, time-outs that hold against a stalled service, a capped body, and text decoded whole.

#include "platform/curl/curl_http.h"
#include "support/sandbox_process.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tessaly::platform::curl {
namespace {

using namespace std::chrono_literals;
using testsupport::SandboxOptions;
using testsupport::SandboxProcess;

constexpr const char* kKey = "K0c4f1b7e3a5b9f";

std::string LatestIssue()
{
    // An issue is the local date and the minutes since midnight: 12:34 gives 754 and ends in
    // "-0754". In the first minute of a day that count would be 0, so the clock goes back two
    // minutes to 23:58, which is 1438 of the day before.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_hour == 0 && tm.tm_min == 0) {
        now -= 120; // keep to one day: a period of the day before, drawn long ago
        localtime_r(&now, &tm);
    }
    char id[32];
    std::snprintf(id, sizeof id, "%04d%02d%02d-%04d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour * 60 + tm.tm_min);
    return id;
}

SandboxOptions Immediate()
{
    SandboxOptions options;
    // With a delay, the issue of the minute just begun might not be published yet when DrawUrl
    // names it.
    options.args = {"--publish-delay-ms", "0"};
    return options;
}

Text U(const std::string& s)
{
    return FromUtf8(s);
}

// One sandbox serves the whole suite, so whatever a test changes in it reaches the next test
// unless it is put back.
class CurlHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox_ = new SandboxProcess(Immediate());
        ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    }
    static void TearDownTestSuite()
    {
        delete sandbox_;
        sandbox_ = nullptr;
    }
    // A fault stays set until it is changed. Clearing it here also covers tests that stop early at
    // a failed ASSERT.
    void TearDown() override { sandbox_->setFault("none"); }

    static CurlOptions Trusting(const SandboxProcess& sandbox)
    {
        CurlOptions options;
        options.caFile = sandbox.caFile();
        return options;
    }
    // The issue is worked out at each call, so two calls on either side of a minute change name
    // different documents.
    static Text DrawUrl(const SandboxProcess& sandbox, const std::string& host = "127.0.0.1")
    {
        return U("https://" + host + ":" + std::to_string(sandbox.port()) + "/" + kKey + "/" + LatestIssue() +
                 "/HN60.json");
    }
    // The base address already ends in a slash, so the path's own is dropped. The path must not be
    // empty, or substr(1) throws.
    static Text Url(const std::string& path) { return U(sandbox_->baseUrl() + path.substr(1)); }

    static SandboxProcess* sandbox_;
};
SandboxProcess* CurlHttpTest::sandbox_ = nullptr;

TEST_F(CurlHttpTest, FetchesTheDrawDocumentByAddressAndByName)
{
    CurlHttp http(Trusting(*sandbox_));
    std::string path = "/";
    path += kKey;
    path += '/';
    path += LatestIssue();
    path += "/HN60.json";
    const std::string expected = sandbox_->getHttps(path).body;
    ASSERT_NE(expected.find("\"code\""), std::string::npos) << expected;
    EXPECT_EQ(http.get(DrawUrl(*sandbox_)), U(expected));
    EXPECT_EQ(http.get(DrawUrl(*sandbox_, "localhost")), U(expected));
}

TEST_F(CurlHttpTest, SendsTheAgentChromeAndAsksForNoCachedCopy)
{
    CurlHttp http(Trusting(*sandbox_));
    // The sandbox answers with the request's headers as JSON, which shows what was really sent.
    const std::string headers = ToUtf8(http.get(Url("/test/headers")));
    EXPECT_NE(headers.find(R"("User-Agent":"Chrome")"), std::string::npos) << headers;
    EXPECT_NE(headers.find(R"("Cache-Control":"no-cache")"), std::string::npos) << headers;
    EXPECT_NE(headers.find(R"("Pragma":"no-cache")"), std::string::npos) << headers;
}

TEST_F(CurlHttpTest, AStalledServiceGivesAnEmptyTextWithinTheTimeOut)
{
    CurlOptions options = Trusting(*sandbox_);
    options.requestTimeoutMs = 500;
    CurlHttp http(options);
    ASSERT_TRUE(sandbox_->setFault("stall"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http.get(DrawUrl(*sandbox_)), Text());
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client waited for the stalled answer and did not fail at once
    // for another reason; 50 ms are left for timer differences.
    EXPECT_GE(took, 450ms);
    EXPECT_LT(took, 1500ms);
}

TEST_F(CurlHttpTest, TheDefaultTimeOutEndsAStallBeforeTheNextCycleMark)
{
    CurlHttp http(Trusting(*sandbox_));
    ASSERT_TRUE(sandbox_->setFault("stall"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http.get(DrawUrl(*sandbox_)), Text());
    // No time-out is set here, so the limit holds the default itself below 3.5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
}

TEST_F(CurlHttpTest, ZeroTimeOutsFallBackToTheDefaultsInsteadOfWaitingForever)
{
    CurlOptions options = Trusting(*sandbox_);
    // To libcurl a request time-out of 0 means no limit. The client replaces zero and negative
    // values when it is built, and options() returns the values in force.
    options.connectTimeoutMs = 0;
    options.requestTimeoutMs = -1;
    CurlHttp http(options);
    EXPECT_EQ(http.options().connectTimeoutMs, CurlOptions{}.connectTimeoutMs);
    EXPECT_EQ(http.options().requestTimeoutMs, CurlOptions{}.requestTimeoutMs);
}

TEST_F(CurlHttpTest, RefusesACertificateFromAnotherCa)
{
    SandboxProcess other(Immediate());
    ASSERT_TRUE(other.running()) << other.error();
    // Trusting the first sandbox's CA does not trust the second's; nor do the system's CAs.
    EXPECT_EQ(CurlHttp(Trusting(*sandbox_)).get(DrawUrl(other)), Text());
    EXPECT_EQ(CurlHttp(CurlOptions{}).get(DrawUrl(other)), Text());
    // The same service answers once its own CA is trusted, so the two refusals above are about
    // trust and not about a service that is down.
    EXPECT_NE(CurlHttp(Trusting(other)).get(DrawUrl(other)), Text());
}

TEST_F(CurlHttpTest, TrustsTheExtraCaFileAndTheSystemCasTogether)
{
    // A stand-in system folder that holds only the second sandbox's CA, hashed as OpenSSL finds it.
    SandboxProcess other(Immediate());
    ASSERT_TRUE(other.running()) << other.error();
    const std::filesystem::path dir = std::filesystem::path(other.stateDir()) / "system-cas";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(other.caFile(), dir / "other.pem");
    // OpenSSL looks up a CA in a folder by a file name made from the hash of its subject. The
    // rehash adds those names; under "other.pem" alone the certificate would not be found.
    ASSERT_EQ(std::system(("openssl rehash " + dir.string() + " >/dev/null 2>&1").c_str()), 0);

    CurlOptions options = Trusting(*sandbox_);
    options.systemCaDir = dir.string();
    CurlHttp http(options);
    EXPECT_NE(http.get(DrawUrl(*sandbox_)), Text()); // the extra file
    EXPECT_NE(http.get(DrawUrl(other)), Text());     // the system folder
}

TEST_F(CurlHttpTest, ABodyOverTheCapIsRefusedWhetherItsLengthIsAnnouncedOrNot)
{
    CurlOptions options = Trusting(*sandbox_);
    // The cap is inclusive: 1000 bytes pass and 1001 do not. A chunked answer announces no length,
    // so there the client has to count the bytes as they arrive.
    options.maxBodyBytes = 1000;
    CurlHttp http(options);
    EXPECT_EQ(http.get(Url("/test/bytes?n=1000")), Text(1000, u'x'));
    EXPECT_EQ(http.get(Url("/test/bytes?n=1000&chunked=1")), Text(1000, u'x'));
    EXPECT_EQ(http.get(Url("/test/bytes?n=1001")), Text());
    EXPECT_EQ(http.get(Url("/test/bytes?n=50000&chunked=1")), Text());

    CurlHttp defaults(Trusting(*sandbox_));
    // One byte more than 1 MiB, 1048577, must be refused by the default cap, again without an
    // announced length.
    EXPECT_EQ(defaults.get(Url("/test/bytes?n=" + std::to_string((1 << 20) + 1) + "&chunked=1")), Text());
}

TEST_F(CurlHttpTest, MultiByteCharactersSurviveChunkBoundaries)
{
    // Three- and four-byte characters, sent in chunks of 1001 bytes: most boundaries fall inside a
    // character.
    const std::string phrase = "开奖号码：三，零，九𠀀😀。";
    // The same phrase in percent-encoded UTF-8; the two must be changed together.
    const std::string encoded =
        "%E5%BC%80%E5%A5%96%E5%8F%B7%E7%A0%81%EF%BC%9A%E4%B8%89%EF%BC%8C%E9%9B%B6%EF%BC%8C"
        "%E4%B9%9D%F0%A0%80%80%F0%9F%98%80%E3%80%82";
    // The phrase is 41 bytes long, so the body has 164000 bytes and stays under the default cap.
    // As 1001 = 24 × 41 + 17, each chunk starts 17 bytes further into the phrase, and over the
    // whole body the cuts fall at each of its 41 offsets.
    const int times = 4000;
    std::string expected;
    for (int i = 0; i < times; ++i) {
        expected += phrase;
    }
    CurlHttp http(Trusting(*sandbox_));
    const Text body =
        http.get(Url("/test/repeat?text=" + encoded + "&times=" + std::to_string(times) + "&chunk=1001"));
    EXPECT_EQ(body.size(), FromUtf8(expected).size());
    // The decoder writes U+FFFD for bytes it cannot read, and the phrase has none. One found here
    // would mean that chunks were decoded separately.
    EXPECT_EQ(body.find(u'\uFFFD'), Text::npos);
    EXPECT_EQ(body, FromUtf8(expected));
}

TEST_F(CurlHttpTest, FailuresGiveAnEmptyText)
{
    CurlHttp http(Trusting(*sandbox_));
    for (const std::string path :
         {"/test/status?code=404", "/test/status?code=500", "/test/status?code=400"}) {
        EXPECT_EQ(http.get(Url(path)), Text()) << path;
    }
    // The same path with status 200 gives text, so the empty results above come from the status
    // alone.
    EXPECT_NE(http.get(Url("/test/status?code=200")), Text());

    ASSERT_TRUE(sandbox_->setFault("close"));
    EXPECT_EQ(http.get(DrawUrl(*sandbox_)), Text()) << "a body cut short";
    // Cleared now and not only in TearDown, because the checks below still use this sandbox.
    ASSERT_TRUE(sandbox_->setFault("none"));

    // Only https: not the plain page port, not a local file; and nothing where nobody listens.
    EXPECT_EQ(http.get(U(sandbox_->pageUrl("/plan/text"))), Text());
    // libcurl can read local files by itself, so the client has to restrict the schemes it
    // accepts.
    EXPECT_EQ(http.get(u"file:///etc/hostname"), Text());
    EXPECT_EQ(http.get(u"https://127.0.0.1:1/"), Text());
    EXPECT_EQ(http.get(u"not a url"), Text());
}

TEST_F(CurlHttpTest, AMalformedBodyIsDecodedNotDropped)
{
    CurlHttp http(Trusting(*sandbox_));
    ASSERT_TRUE(sandbox_->setFault("malformed"));
    const Text body = http.get(DrawUrl(*sandbox_));
    // Unlike the failures above, a complete answer with unreadable bytes is passed on: those bytes
    // become U+FFFD and the JSON around them stays, leaving the judgement to the caller.
    EXPECT_TRUE(Contains(body, u"\"code\":\"")) << ToUtf8(body);
    EXPECT_NE(body.find(u'\uFFFD'), Text::npos);
}

} // namespace
} // namespace tessaly::platform::curl
