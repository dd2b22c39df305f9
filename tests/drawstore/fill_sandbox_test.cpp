// The store filled from the sandbox's draw service over real HTTPS: at the rate asked for (as
// the sandbox counted the requests), resumed after a kill, and checked draw by draw against the
// documents the sandbox publishes.

#include "base/text.h"
#include "drawdata/issue_clock.h"
#include "drawstore/fill.h"
#include "drawstore_support.h"
#include "platform/curl/curl_http.h"
#include "support/sandbox_process.h"

#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

namespace tessaly::drawstore {
namespace {

using namespace std::chrono_literals;
using testing::BacktestProcess;
using testing::TempFolder;
using testsupport::SandboxProcess;

constexpr const char* kKey = "K0c4f1b7e3a5b9f";
constexpr std::size_t kFiveMinute = 2; // HN300

// The local date 24 hours ago, a day whose issues can all have been drawn by the real clock the
// child process runs on.
Date Yesterday()
{
    const std::time_t now = std::time(nullptr) - 86400;
    std::tm tm{};
    localtime_r(&now, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string DateText(const Date& d)
{
    char text[40]; // room for any three ints
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// The digits the sandbox publishes for an issue, read from its own document.
std::string PublishedDigits(const SandboxProcess& sandbox, const std::string& issue, const std::string& feed)
{
    const auto reply = sandbox.getHttps("/" + std::string(kKey) + "/" + issue + feed);
    // Parsing without exceptions turns bad JSON into a non-object, so a broken reply gives an
    // empty string, which matches no five-digit draw.
    const auto doc = nlohmann::json::parse(reply.body, nullptr, false);
    if (!doc.is_object() || !doc.contains("code"))
        return {};
    // "1,2,3,4,5" becomes "12345", the form the store keeps.
    std::string digits;
    for (char c : doc["code"].get<std::string>()) {
        if (c != ',')
            digits.push_back(c);
    }
    return digits;
}

// Take the log before calling PublishedDigits, which sends requests of its own to the same
// sandbox.
nlohmann::json RequestLog(const SandboxProcess& sandbox)
{
    return nlohmann::json::parse(sandbox.get("/control/requests").body, nullptr, false);
}

// Options for filling one whole day of HN300 from the sandbox. Tests change the rate, or move
// `now` back so that only the first issues of the day count as drawn.
struct Filler
{
    explicit Filler(const SandboxProcess& sandbox)
    {
        platform::curl::CurlOptions curl;
        // The sandbox's own CA file lets curl verify its HTTPS certificate.
        curl.caFile = sandbox.caFile();
        http = std::make_unique<platform::curl::CurlHttp>(curl);
        options.lottery = kFiveMinute;
        options.from = options.to = Yesterday();
        options.baseUrl = sandbox.baseUrl();
        options.accessKey = kKey;
        // Past the midnight that draws the day's last issue.
        options.now = LocalDateTime{AddDays(options.to, 1), 0, 0, 30, 0};
    }
    std::unique_ptr<platform::curl::CurlHttp> http;
    FillOptions options;
};

class FillFromSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.running()) << sandbox.error();
        std::string error;
        store = DrawStore::Open(dir.path / "draws.sqlite", error);
        ASSERT_TRUE(store) << error;
    }
    SandboxProcess sandbox;
    // Declared before the store, so it is destroyed after it: the database is closed before its
    // folder is removed.
    TempFolder dir;
    std::unique_ptr<DrawStore> store;
};

TEST_F(FillFromSandbox, ADayAtTheRateAskedForEveryDrawAsPublished)
{
    Filler filler(sandbox);
    filler.options.requestsPerSecond = 40;
    RequestPacer pacer(filler.options.requestsPerSecond);
    std::vector<FillProgress> seen;
    const FillReport report = FillFromService(*store, *filler.http, filler.options, pacer,
                                              [&](const FillProgress& p) { seen.push_back(p); });
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(report.stored, 288u);
    // Fatal on a mismatch, because seen.back() and seen[10] below need the elements to exist.
    ASSERT_EQ(seen.size(), 288u);
    EXPECT_EQ(seen.back().done, seen.back().total);
    // By the eleventh report there must be an estimate; a negative eta stands for none and is
    // shown as --:--.
    EXPECT_GE(seen[10].eta.count(), 0.0);

    // 288 requests have 287 gaps between them: 287 / 40 is 7.175 s, and the 2 % allowance puts the
    // lower bound near 7.03 s.
    const auto log = RequestLog(sandbox);
    EXPECT_EQ(log["count"].get<int>(), 288);
    EXPECT_LE(log["maxInAnySecond"].get<int>(), 40) << log.dump();
    // Polite but not idle: 288 requests at 40 a second take about 7 s.
    EXPECT_GT(log["spanSeconds"].get<double>(), 287.0 / 40 * 0.98);

    // The bounds compare as text: "0" sorts before an id such as "20261219-0001" and
    // "99999999-9999" after it, so the whole feed is returned.
    const auto draws = store->range("/HN300.json", "0", "99999999-9999");
    ASSERT_EQ(draws.size(), 288u);
    for (const StoredDraw& d : draws)
        ASSERT_EQ(d.digits, PublishedDigits(sandbox, d.issue, "/HN300.json")) << d.issue;
    // The last issue is drawn at the midnight that ends the day; substr(11) skips the date and the
    // space.
    EXPECT_EQ(draws.back().drawTime.substr(11), "00:00:00");
    EXPECT_EQ(draws.front().source, sandbox.baseUrl());
    EXPECT_EQ(draws.front().source.find(kKey), std::string::npos) << "the key is never stored";
}

TEST_F(FillFromSandbox, AnIssueNotDeliveredIsRetriedBoundedlyReportedAndNeverStored)
{
    Filler filler(sandbox);
    filler.options.requestsPerSecond = 100;
    // An issue is drawn every five minutes from 00:05, so the sixth falls exactly on 00:30 and
    // already counts as drawn.
    filler.options.now = LocalDateTime{filler.options.from, 0, 30, 0, 0}; // issues 1 .. 6 drawn
    RequestPacer pacer(100);
    // The previous issue's document for three requests: every try of the first issue.
    ASSERT_TRUE(sandbox.setFault("stale", 0, 3));
    // Issues are asked for in order, so issue 1 uses up all three faults and is given up; the
    // other five get good answers. That makes 3 + 5 = 8 requests.
    const FillReport first = FillFromService(*store, *filler.http, filler.options, pacer);
    const std::string issue1 = ToUtf8(drawdata::IssueId(filler.options.from, 1));
    EXPECT_EQ(first.failed, std::vector<std::string>{issue1});
    EXPECT_EQ(first.notYetDrawn, 288u - 6u);
    EXPECT_EQ(first.stored, 5u);
    EXPECT_FALSE(store->find("/HN300.json", issue1));
    EXPECT_EQ(RequestLog(sandbox)["count"].get<int>(), 3 + 5);

    // Two spoiled answers, then the right one: the third try stores it; the rest is skipped.
    ASSERT_TRUE(sandbox.setFault("wrong-issue", 0, 2));
    // Same store and options: the five stored issues cost no request, and issue 1 takes three, so
    // the log goes from 8 to 11.
    const FillReport second = FillFromService(*store, *filler.http, filler.options, pacer);
    EXPECT_TRUE(second.failed.empty());
    EXPECT_EQ(second.stored, 1u);
    EXPECT_EQ(second.skipped, 5u);
    EXPECT_EQ(RequestLog(sandbox)["count"].get<int>(), 8 + 3);
    const auto stored = store->find("/HN300.json", issue1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->digits, PublishedDigits(sandbox, issue1, "/HN300.json"));
}

TEST_F(FillFromSandbox, AnotherMemberEndingInCodeBeforeTheDrawsOwnStoresNoWrongDigits)
{
    // Every answer holds "zipcode" first, with the next issue's digits: the draw is its "code".
    Filler filler(sandbox);
    filler.options.requestsPerSecond = 100;
    // 24 issues of five minutes end at 02:00, half a minute before this clock.
    filler.options.now = LocalDateTime{filler.options.from, 2, 0, 30, 0}; // issues 1 .. 24 drawn
    RequestPacer pacer(100);
    ASSERT_TRUE(sandbox.setFault("code-inside", 0, 24));
    const FillReport report = FillFromService(*store, *filler.http, filler.options, pacer);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(report.stored, 24u);
    // One request for each issue shows that no answer was retried and that the fill used up all 24
    // faults, so the documents read for comparison below are unspoiled.
    ASSERT_EQ(RequestLog(sandbox)["count"].get<int>(), 24);
    const auto draws = store->range("/HN300.json", "0", "99999999-9999");
    ASSERT_EQ(draws.size(), 24u);
    std::size_t wrong = 0;
    for (const StoredDraw& d : draws)
        wrong += d.digits != PublishedDigits(sandbox, d.issue, "/HN300.json");
    EXPECT_EQ(wrong, 0u);
}

// A service that answers each issue with the opendate it is given (none: no opendate member).
class ServiceWithTimes : public platform::Http
{
public:
    explicit ServiceWithTimes(std::map<std::string, std::string> opendates) : opendates_(std::move(opendates))
    {}
    Text get(const Text& url) override
    {
        const std::string address = ToUtf8(url);
        const std::string issue = address.substr(address.rfind('/') - 13, 13);
        const auto at = opendates_.find(issue);
        if (at == opendates_.end())
            return {};
        const std::string opendate = at->second.empty() ? "" : ",\"opendate\":\"" + at->second + "\"";
        return FromUtf8("{\"issue\":\"" + issue + "\",\"code\":\"1,2,3,4,5\"" + opendate + "}");
    }

private:
    std::map<std::string, std::string> opendates_;
};

// The day of a stored draw is the one that puts the service's time of day nearest the issue's:
// the last issue of a day, drawn at the next midnight, may come a few seconds early or late.
TEST(FillFromService, TheServicesTimeOfDayIsStoredOnTheDayNearestTheIssuesOwn)
{
    const std::map<std::string, std::pair<std::string, std::string>> cases{
        // issue: the service's opendate, the time stored
        {"20261219-1440", {"2026-12-19 23:59:57", "2026-12-19 23:59:57"}},
        {"20261220-1440", {"2026-12-21 00:00:04", "2026-12-21 00:00:04"}},
        {"20261220-0001", {"2026-12-20 00:00:58", "2026-12-20 00:00:58"}},
        {"20261220-0720", {"2026-12-20 12:00:01", "2026-12-20 12:00:01"}},
        {"20261220-0002", {"", "2026-12-20 00:02:00"}},
    };
    std::map<std::string, std::string> opendates;
    for (const auto& [issue, times] : cases)
        opendates[issue] = times.first;
    ServiceWithTimes service(opendates);
    TempFolder dir;
    std::string error;
    const auto store = DrawStore::Open(dir.path / "draws.sqlite", error);
    ASSERT_TRUE(store) << error;
    FillOptions options;
    options.lottery = 0;
    options.from = Date{2026, 12, 19};
    options.to = Date{2026, 12, 20};
    options.baseUrl = "https://127.0.0.1:1/";
    options.accessKey = kKey;
    options.attempts = 1;
    options.now = LocalDateTime{Date{2027, 1, 1}, 0, 0, 0, 0};
    RequestPacer pacer(
        1000, [] { return RequestPacer::Clock::time_point{}; }, [](RequestPacer::Clock::time_point) {});

    const FillReport report = FillFromService(*store, service, options, pacer);

    EXPECT_EQ(report.stored, cases.size());
    for (const auto& [issue, times] : cases) {
        const auto stored = store->find("/HN60.json", issue);
        ASSERT_TRUE(stored) << issue;
        EXPECT_EQ(stored->drawTime, times.second) << issue;
    }
}

TEST_F(FillFromSandbox, TheCommandKilledMidwayGoesOnWhereItStopped)
{
    TempFolder home;
    std::filesystem::create_directories(home.path / "config" / "zephrin");
    std::string ini = "drawServiceBaseUrl=";
    ini += sandbox.baseUrl();
    ini += "\ncaFile=";
    ini += sandbox.caFile();
    ini += '\n';
    testing::WriteAll(home.path / "config" / "zephrin" / "zephrin.ini", ini);
    const std::string day = DateText(Yesterday());
    const std::vector<std::string> args{"fetch", "--lottery", "HN300",  "--from", day,
                                        "--to",  day,         "--rate", "50"};
    const auto file = home.path / "cache" / "zephrin" / "draws.sqlite";

    BacktestProcess killed(home.path, args);
    // Killed outright once about a third is in (50 a second: 288 take about 6 s).
    std::size_t before = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
        std::string error;
        if (auto s = DrawStore::Open(file, error); s && (before = s->count("/HN300.json")) >= 90)
            break;
    }
    killed.kill(SIGKILL);
    EXPECT_EQ(killed.wait(), 128 + SIGKILL);
    std::string error;
    before = DrawStore::Open(file, error)->count("/HN300.json");
    ASSERT_GT(before, 0u);
    ASSERT_LT(before, 288u);
    const int requestsBefore = RequestLog(sandbox)["count"].get<int>();
    // Every request but the one in flight at the kill gave a stored draw.
    EXPECT_LE(requestsBefore - static_cast<int>(before), 1);

    ASSERT_EQ(sandbox.post("/control/requests").status, 200);
    BacktestProcess resumed(home.path, args);
    EXPECT_EQ(resumed.wait(), 0) << resumed.err();
    EXPECT_NE(resumed.out().find("already stored " + std::to_string(before)), std::string::npos)
        << resumed.out();
    // The sandbox saw only the issues that were missing.
    EXPECT_EQ(RequestLog(sandbox)["count"].get<int>(), 288 - static_cast<int>(before));
    EXPECT_NE(resumed.err().find("ETA"), std::string::npos) << "progress on standard error";

    auto store2 = DrawStore::Open(file, error);
    ASSERT_TRUE(store2) << error;
    const auto draws = store2->range("/HN300.json", "0", "99999999-9999");
    ASSERT_EQ(draws.size(), 288u);
    for (const StoredDraw& d : draws)
        ASSERT_EQ(d.digits, PublishedDigits(sandbox, d.issue, "/HN300.json")) << d.issue;
}

} // namespace
} // namespace tessaly::drawstore
