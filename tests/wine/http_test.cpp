// WinHTTP against the sandbox on Linux loopback, as https://localhost with verification on. The
// sandbox's CA is trusted only by the private prefix's user roots (scripts/wine-tests.sh adds it
// there), never by this machine's store.
#include "platform/win32/win32_http.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>
#include <winhttp.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::Env;

constexpr const char16_t* kDrawPath = u"/K0c4f1b7e3a5b9f/20261222-0001/HN60.json";

class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port_ = Env(L"TESSALY_SANDBOX_PORT");
        pagePort_ = Env(L"TESSALY_SANDBOX_PAGE_PORT");
        ca_ = Env(L"TESSALY_SANDBOX_CA");
        wrongCa_ = Env(L"TESSALY_WRONG_CA");
        ASSERT_FALSE(port_.empty() || pagePort_.empty() || ca_.empty() || wrongCa_.empty())
            << "run through scripts/wine-tests.sh, which starts the sandbox";
    }
    void TearDown() override { control(L"/control/fault?kind=none"); }

    Text url(const char16_t* path) const { return u"https://localhost:" + FromWide(port_) + path; }
    HttpOptions withCa(const std::wstring& ca) const
    {
        HttpOptions o;
        o.caFile = FromWide(ca);
        return o;
    }
    /// A plain POST to the sandbox's control port (the test's own wire, not the adapter's).
    bool control(const std::wstring& path) const
    {
        HINTERNET s = WinHttpOpen(L"test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
        HINTERNET c = s ? WinHttpConnect(s, L"127.0.0.1", static_cast<INTERNET_PORT>(std::stoi(pagePort_)), 0)
                        : nullptr;
        HINTERNET r =
            c ? WinHttpOpenRequest(c, L"POST", path.c_str(), nullptr, nullptr, nullptr, 0) : nullptr;
        const bool ok =
            r && WinHttpSendRequest(r, L"Content-Length: 0", static_cast<DWORD>(-1), nullptr, 0, 0, 0) &&
            WinHttpReceiveResponse(r, nullptr);
        for (HINTERNET h : {r, c, s})
            if (h)
                WinHttpCloseHandle(h);
        return ok;
    }

    std::wstring port_, pagePort_, ca_, wrongCa_;
};

TEST_F(HttpTest, ADrawDocumentComesOverVerifiedTls)
{
    Win32Http http;
    const Text body = http.get(url(kDrawPath));
    EXPECT_NE(body.find(u"\"issue\":\"20261222-0001\""), Text::npos) << ToUtf8(body);
}

TEST_F(HttpTest, AnUntrustedServerIsRefused)
{
    // The certificate names localhost and 127.0.0.1, but not this name of the same host.
    EXPECT_EQ(Win32Http().get(u"https://localhost.:" + FromWide(port_) + kDrawPath), Text());
    // A caFile cannot be checked before the request goes out: refused, even the right one.
    for (const std::wstring& ca : {ca_, wrongCa_, std::wstring(L"C:\\no\\such\\ca.pem")}) {
        Win32Http with(withCa(ca));
        EXPECT_TRUE(with.caRefused());
        EXPECT_EQ(with.get(url(kDrawPath)), Text());
    }
    // A server of a CA nobody trusts: tests/wine/rough_servers_test.cpp (the rogue server).
}

TEST_F(HttpTest, OnlyHttpsIsFetchedAndErrorsAndRedirectsGiveNothing)
{
    Win32Http http;
    EXPECT_EQ(http.get(u"http://127.0.0.1:" + FromWide(pagePort_) + u"/plan/text"), Text()) << "plain http";
    EXPECT_EQ(http.get(url(u"/test/status?code=500")), Text());
    EXPECT_EQ(http.get(url(u"/test/status?code=404")), Text());
    EXPECT_EQ(http.get(u"ftp://localhost/x"), Text());
}

TEST_F(HttpTest, TheRequestSaysChromeAndAsksPastEveryCache)
{
    Win32Http http;
    const Text headers = http.get(url(u"/test/headers"));
    EXPECT_NE(headers.find(u"\"User-Agent\":\"Chrome\""), Text::npos) << ToUtf8(headers);
    EXPECT_NE(headers.find(u"\"Cache-Control\":\"no-cache\""), Text::npos) << ToUtf8(headers);
}

TEST_F(HttpTest, BodiesAreDecodedWholeAndCappedBySize)
{
    HttpOptions options;
    options.maxBodyBytes = 1000;
    Win32Http http(options);
    // 300 times a three-byte character, sent in chunks of seven bytes: characters straddle reads.
    const Text body = http.get(url(u"/test/repeat?text=%E5%BC%80&times=300&chunk=7"));
    EXPECT_EQ(body, Text(300, u'开'));
    EXPECT_EQ(http.get(url(u"/test/bytes?n=1001")), Text()) << "announced too long";
    EXPECT_EQ(http.get(url(u"/test/bytes?n=1001&chunked=1")), Text()) << "found too long";
    EXPECT_EQ(http.get(url(u"/test/bytes?n=1000")), Text(1000, u'x'));
}

TEST_F(HttpTest, AStalledServiceIsGivenUpWithinTheTimeOut)
{
    ASSERT_TRUE(control(L"/control/fault?kind=stall&ms=20000&count=2"));
    HttpOptions options;
    options.requestTimeoutMs = 1500;
    Win32Http http(options);
    const long long t0 = EpochMs();
    EXPECT_EQ(http.get(url(kDrawPath)), Text());
    const long long took = EpochMs() - t0;
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1500 + 800) << "the whole request is bounded, not each step";
}

} // namespace
} // namespace tessaly::platform::win32
