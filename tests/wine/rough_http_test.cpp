// Win32Http against rough servers on loopback (tests/wine/rough_servers.py): a server of a CA
// nobody trusts, a man in the middle who relays the first connection and answers the next ones
// himself, a dripping server, a silent one, and odd text in the address. scripts/wine-tests.sh
// starts them and passes TESSALY_ROUGH_*_PORT and TESSALY_ROUGH_DIR; the good CA is trusted in the
// private prefix's user roots, the rogue one nowhere.
#include "platform/win32/win32_http.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <wincrypt.h>
#include <winhttp.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::Env;

std::wstring Port(const wchar_t* name)
{
    return Env(name);
}

std::string ReadLog(const char* name)
{
    const std::wstring dir = Env(L"TESSALY_ROUGH_DIR");
    std::ifstream in(std::filesystem::path(dir + L"\\" + std::wstring(name, name + strlen(name)) + L".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

HttpOptions Good(long totalMs = 3000)
{
    HttpOptions o;
    o.requestTimeoutMs = totalMs;
    return o;
}

Text Url(const wchar_t* portVar, const char16_t* path)
{
    return u"https://localhost:" + FromWide(Port(portVar)) + path;
}

class RoughHttp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Env(L"TESSALY_ROUGH_GOOD_PORT").empty()) << "run through scripts/wine-tests.sh";
    }
};

TEST_F(RoughHttp, AServerOfACaNobodyTrustsNeverSeesTheKey)
{
    Win32Http http(Good());
    EXPECT_NE(http.get(Url(L"TESSALY_ROUGH_GOOD_PORT", u"/KGOOD00000000001/20261222-0001/HN60.json"))
                  .find(u"1,2,3,4,5"),
              Text::npos)
        << "the trusted server answers";
    EXPECT_EQ(http.get(Url(L"TESSALY_ROUGH_ROGUE_PORT", u"/KSECRETROGUE0001/20261222-0001/HN60.json")),
              Text());
    EXPECT_EQ(ReadLog("rogue").find("KSECRETROGUE0001"), std::string::npos)
        << "the key went to the rogue server";
}

// A man in the middle relays the first connection to the real server and answers every later
// one himself with a certificate of his own CA for localhost. (A relayed connection is the real
// server's TLS end to end: its answer is good.) Before, a check on a first connection let the
// keyed request go out on a second one that only the system had looked at, with the unknown
// root allowed.
TEST_F(RoughHttp, AManInTheMiddleNeverSeesTheKey)
{
    for (const wchar_t* port : {L"TESSALY_ROUGH_MITM_PORT", L"TESSALY_ROUGH_MITMCLOSE_PORT"}) {
        Win32Http http(Good());
        const Text relayed = http.get(Url(port, u"/KRELAYED00000001/20261222-0001/HN60.json"));
        EXPECT_NE(relayed.find(u"1,2,3,4,5"), Text::npos) << "the relayed real server answers";
        const Text body = http.get(Url(port, u"/KSECRETMITM00001/20261222-0001/HN60.json"));
        const std::string rogue = ReadLog("rogue");
        std::cout << "answer: " << ToUtf8(body) << "\nrogue log:\n" << rogue;
        EXPECT_EQ(body, Text()) << "an answer over the rogue chain was used";
        EXPECT_EQ(rogue.find("KSECRETMITM00001"), std::string::npos) << "the key went to the rogue server";
        EXPECT_EQ(rogue.find("GET "), std::string::npos) << "a request went out on the rogue chain";
    }
}

// --- Time-outs against rough servers -------------------------------------------------------

long long Took(const wchar_t* portVar, long totalMs, Text* body = nullptr)
{
    Win32Http http(Good(totalMs));
    const long long t0 = EpochMs();
    const Text got = http.get(Url(portVar, u"/KSLOW00000000001/20261222-0001/HN60.json"));
    if (body)
        *body = got;
    return EpochMs() - t0;
}

TEST_F(RoughHttp, HeadersThatDripAreGivenUpWithinTheTotalTimeOut)
{
    Text body;
    const long long took = Took(L"TESSALY_ROUGH_DRIP_PORT", 1500, &body);
    std::cout << "drip: " << took << " ms\n";
    EXPECT_EQ(body, Text());
    EXPECT_LT(took, 1500 + 800) << "a server dripping its headers holds the thread past the time-out";
}

TEST_F(RoughHttp, AHandshakeThatNeverComesIsGivenUpWithinTheTotalTimeOut)
{
    const long long took = Took(L"TESSALY_ROUGH_SILENT_PORT", 1500);
    std::cout << "silent: " << took << " ms\n";
    EXPECT_LT(took, 1500 + 800);
}

TEST_F(RoughHttp, AHandshakeThatDripsIsGivenUpWithinTheTotalTimeOut)
{
    const long long took = Took(L"TESSALY_ROUGH_SLOWHS_PORT", 1500);
    std::cout << "slow handshake: " << took << " ms\n";
    EXPECT_LT(took, 1500 + 800);
}

// --- Odd text in the address (a key pasted with a line break, a non-ASCII key) ---------------

TEST_F(RoughHttp, ALineBreakInTheKeyNeverBecomesAHeader)
{
    Win32Http http(Good());
    http.get(Url(L"TESSALY_ROUGH_GOOD_PORT", u"/KCRLF\r\nX-Injected: yes\r\n/20261222-0001/HN60.json"));
    http.get(Url(L"TESSALY_ROUGH_GOOD_PORT", u"/K密钥 é/20261222-0001/HN60.json"));
    const std::string log = ReadLog("good");
    std::cout << log;
    EXPECT_EQ(log.find(":   X-Injected: yes"), std::string::npos) << "a header was injected";
}

} // namespace
} // namespace tessaly::platform::win32
