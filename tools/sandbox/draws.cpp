#include "draws.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <random>
#include <sstream>
#include <vector>

namespace tessaly::sandbox {

namespace {

// The paths are views of string literals, so a Feed copied out of this table stays valid.
constexpr std::array<Feed, 12> kFeeds{{
    {"/HN60.json", 1},
    {"/TXFFC.json", 1},
    {"/HN300.json", 5},
    {"/RB60.json", 1},
    {"/XG60.json", 1},
    {"/QQFFC.json", 1},
    {"/YN60.json", 1},
    {"/QIQFFC.json", 1},
    {"/BTCFFC.json", 1},
    {"/YN300.json", 5},
    {"/CQFFC.json", 1},
    {"/BABTCFFC.json", 1},
}};

int PeriodsPerDay(const Feed& feed)
{
    // 1440 for a one-minute feed, 288 for a five-minute one; both fit the four digits of an
    // identifier.
    return 24 * 60 / feed.periodMinutes;
}

std::uint64_t Hash(std::string_view a, std::string_view b)
{
    // FNV-1a: stable across runs and machines, unlike std::hash.
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::string_view s) {
        for (const unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
    };
    mix(a);
    // The separator keeps pairs such as "ab", "c" and "a", "bc" from giving the same hash.
    mix("|");
    mix(b);
    return h;
}

std::time_t LocalMidnight(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::tm LocalTm(SystemTime t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

std::string Format(const char* format, const std::tm& tm)
{
    std::ostringstream out;
    out << std::put_time(&tm, format);
    return out.str();
}

std::string MakeId(const std::tm& date, int period)
{
    char number[8];
    std::snprintf(number, sizeof number, "%04d", period);
    return Format("%Y%m%d", date) + "-" + number;
}

// "/HN60.json" gives "HN60".
std::string FeedStem(const Feed& feed)
{
    std::string_view p = feed.path.substr(1);
    return std::string(p.substr(0, p.find('.')));
}

// "40718" becomes "4,0,7,1,8".
std::string CodeText(std::string_view digits)
{
    std::string code;
    for (const char d : digits) {
        if (!code.empty()) {
            code += ',';
        }
        code += d;
    }
    return code;
}

} // namespace

std::optional<Feed> FindFeed(std::string_view path)
{
    for (const Feed& feed : kFeeds) {
        if (feed.path == path) {
            return feed;
        }
    }
    return std::nullopt;
}

const Feed* FeedsBegin()
{
    return kFeeds.data();
}
const Feed* FeedsEnd()
{
    return kFeeds.data() + kFeeds.size();
}

std::optional<Issue> ParseIssue(std::string_view id, const Feed& feed)
{
    // Eight date digits, a hyphen and four period digits. The length is tested first, so the
    // indexing is within bounds.
    if (id.size() != 13 || id[8] != '-') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i != 8 && (id[i] < '0' || id[i] > '9')) {
            return std::nullopt;
        }
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (id[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2), period = number(9, 4);
    // Day 31 passes here for every month; the comparison with the normalised date below rejects
    // the impossible ones.
    if (month < 1 || month > 12 || day < 1 || day > 31 || period < 1 || period > PeriodsPerDay(feed)) {
        return std::nullopt;
    }
    const std::time_t midnight = LocalMidnight(year, month, day);
    if (midnight == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    const auto drawTime = std::chrono::system_clock::from_time_t(midnight) +
                          std::chrono::minutes(static_cast<long>(period) * feed.periodMinutes);
    // 20240231 would be normalised by mktime into March: such a date names no issue.
    const std::tm check = LocalTm(std::chrono::system_clock::from_time_t(midnight));
    if (check.tm_mday != day || check.tm_mon != month - 1) {
        return std::nullopt;
    }
    return Issue{std::string(id), drawTime};
}

std::string ShiftIssue(const Issue& issue, const Feed& feed, int periods)
{
    // The period drawn at midnight is the last of the previous day: step back a second to name it.
    const auto t = issue.drawTime + std::chrono::minutes(static_cast<long>(periods) * feed.periodMinutes);
    // A period counts as drawn from the very second of its draw time, so a shift of 0 returns the
    // same identifier. For a five-minute feed, 20240305-0288 is drawn at midnight; a shift of 1
    // leads to 00:05 on the next day and gives 20240306-0001.
    return LatestIssue(feed, t).id;
}

Issue LatestIssue(const Feed& feed, SystemTime now)
{
    const std::tm tm = LocalTm(now);
    const int secondsToday = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    // Only completed periods count: at 00:12:30 a five-minute feed has 750 / 300 = 2, the issue
    // drawn at 00:10.
    const int elapsed = secondsToday / (feed.periodMinutes * 60);
    const std::time_t midnight = LocalMidnight(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const auto midnightTime = std::chrono::system_clock::from_time_t(midnight);
    if (elapsed != 0) {
        return Issue{MakeId(tm, elapsed), midnightTime + std::chrono::minutes(elapsed * feed.periodMinutes)};
    }
    // The first period of the day is running: the latest drawn issue is yesterday's last.
    const std::tm yesterday = LocalTm(midnightTime - std::chrono::hours(12));
    // Twelve hours before midnight lies well inside yesterday, even if a clock change made that
    // day an hour shorter or longer.
    return Issue{MakeId(yesterday, PeriodsPerDay(feed)), midnightTime};
}

std::string DrawDigits(const Feed& feed, std::string_view issueId)
{
    // The standard fixes this engine's output for a given seed. Plain % 10 keeps the digits the
    // same everywhere, whereas the library's distributions may differ between implementations.
    std::mt19937_64 rng(Hash(feed.path, issueId));
    std::string digits;
    for (int i = 0; i < 5; ++i) {
        digits += static_cast<char>('0' + rng() % 10);
    }
    return digits;
}

std::string DrawDocument(const Feed& feed, const Issue& issue, DocumentForm form)
{
    const std::string digits = DrawDigits(feed, issue.id);
    std::string code = CodeText(form == DocumentForm::ShortCode ? digits.substr(0, 3) : digits);
    const std::string issueText = form == DocumentForm::WrongIssue ? ShiftIssue(issue, feed, -1) : issue.id;
    int sum = 0;
    for (const char d : digits) {
        sum += d - '0';
    }
    const auto unix =
        std::chrono::duration_cast<std::chrono::seconds>(issue.drawTime.time_since_epoch()).count();

    // None of the other members holds the words issue, code or opendate, except on purpose.
    std::vector<std::string> members = {
        "\"issue\":\"" + issueText + "\"",
        "\"code\":\"" + code + "\"",
        "\"opendate\":\"" + Format("%Y-%m-%d %H:%M:%S", LocalTm(issue.drawTime)) + "\"",
        "\"lottery\":\"" + FeedStem(feed) + "\"",
        "\"sum\":" + std::to_string(sum),
        "\"timestamp\":" + std::to_string(unix),
    };
    std::mt19937_64 rng(Hash("order", issue.id + std::string(feed.path)));
    std::shuffle(members.begin(), members.end(), rng);
    if (form == DocumentForm::CodeInside) {
        // A member whose name ends in code, put first, with the digits of the next issue.
        members.insert(members.begin(),
                       "\"zipcode\":\"" + CodeText(DrawDigits(feed, ShiftIssue(issue, feed, 1))) + "\"");
    }
    std::string doc = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::string member = members[i];
        if (form == DocumentForm::BlankColon) {
            member.insert(member.find("\":") + 2, 1, ' ');
        }
        doc += (i == 0 ? "" : ",") + member;
    }
    return doc + "}";
}

// Names the issue but gives no digits and no draw time; keep the words code and opendate out of
// the message text.
std::string PendingDocument(const Feed& feed, const Issue& issue)
{
    return "{\"lottery\":\"" + FeedStem(feed) + "\",\"issue\":\"" + issue.id +
           "\",\"status\":\"pending\",\"message\":\"not drawn yet\"}";
}

std::string RejectedKeyDocument()
{
    return "{\"status\":\"denied\",\"message\":\"unknown access key\"}";
}

} // namespace tessaly::sandbox
