// The soak: the whole program on virtual time, day after day, in automatic mode, against a
// draw service that is slow, stalls, fails, goes down past the settlement for one to three
// periods, and sends malformed documents, the previous issue's document, a code member with a
// blank after the colon or a short list; with jittered ticks, a thread held now and then, a
// history rebuild started at random moments and a user who stops and starts at random.
//
// Its oracle is the outside world, never the program's counters: the digits the service
// published for each issue, and the bets the betting page received (the digit buttons clicked,
// in which row, and the multiplier typed before the bet button). For every record line that
// books a draw it checks:
//   - the line's digits are the ones the service published for the line's issue;
//   - with a bet entered on that issue: the line's 中/挂 is whether the published digit at the
//     clicked row is among the clicked digits, its bet is the clicked digits, its multiple the
//     typed one, and its amount the formula for the clicked count and the typed multiplier;
//   - without a bet on that issue: no money;
//   - every issue is booked exactly once, in order, or is still open at the end (a settlement
//     that fails past the last stake stage shows its message and writes no line), or was passed
//     over: a draw without a bet of ours whose document the service had not delivered when the
//     window said it passed it over (at the next bet's preparation), or when the next draw was
//     booked, by the service's own record, and the window said so once;
// and that the bet button is clicked at most once per draw period, and the profit is the sum of
// the amounts the formula gives.
//
// CI runs one simulated day in all (two hours per lottery, a few seconds); the full soak is local:
//   TESSALY_SOAK_DAYS=1000 build/dev/tests/tessaly_sim_tests --gtest_filter='Soak*'
// The days are shared among the twelve lotteries.
#include "base/convert.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "platform/input.h"
#include "program/startup.h"
#include "sim/cycle/cycle_world.h"
#include "support/sim_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace tessaly {
namespace {

using platform::sim::InputEvent;
using platform::sim::ScriptedHttp;

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// Tok, the one-click bet button, in the settings files below.
constexpr struct
{
    int x, y;
} kBetButton{700, 480};

double SoakDays()
{
    const char* days = std::getenv("TESSALY_SOAK_DAYS");
    const double value = days ? std::atof(days) : 0;
    return value > 0 ? value : 1.0;
}

std::uint64_t Hash(const Text& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (char16_t c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The digits the service publishes for an issue.
Text PublishedCode(const Text& issue, const Text& feed)
{
    const std::uint64_t h = Hash(issue + feed);
    Text code;
    for (int i = 0; i < 5; ++i)
        code += FormatInt(static_cast<std::int64_t>((h >> (8 * i)) % 10));
    return code;
}

// The service's document for an issue, as the sandbox writes it; `codeMember` replaces the
// code member when set (a blank after the colon, a short list).
Text DrawDocument(const Text& issue, const Text& feed, const Text& codeMember = Text())
{
    const Text digits = PublishedCode(issue, feed);
    Text code;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i)
            code += u',';
        code += digits[i];
    }
    // "20240315-0754": the draw time is the end of period 754 of the day.
    const Text date = issue.substr(0, 4) + u"-" + issue.substr(4, 2) + u"-" + issue.substr(6, 2);
    const Text member = codeMember.empty() ? u"\"code\":\"" + code + u"\"" : codeMember;
    return u"{\"issue\":\"" + issue + u"\"," + member + u",\"opendate\":\"" + date +
           u" 00:00:00\",\"lotterycode\":\"" + feed + u"\"}";
}

// The issue identifier in a request: the first yyyymmdd-NNNN in the address.
Text RequestedIssue(const Text& url)
{
    for (std::size_t at = 0; at + 13 <= url.size(); ++at) {
        bool match = true;
        for (std::size_t k = 0; k < 13 && match; ++k)
            match = k == 8 ? url[at + k] == u'-' : IsAsciiDigit(url[at + k]);
        if (match)
            return url.substr(at, 13);
    }
    return {};
}

struct SoakStats
{
    std::int64_t booked = 0;        // record lines that booked a draw
    std::int64_t bets = 0;          // bet button clicks
    std::int64_t wrong = 0;         // lines that disagree with the service or the page
    std::int64_t doubled = 0;       // issues booked twice, or out of order
    std::int64_t lost = 0;          // issues never booked and not failed with the message
    std::int64_t passedOver = 0;    // issues the service had not delivered when the next was booked
    std::int64_t late = 0;          // issues booked after their settlement mark (pending first)
    std::int64_t openAtEnd = 0;     // issues still open when the run ends
    std::int64_t stageFailures = 0; // settlements failed with the message (past the last stage)
    std::int64_t heldBets = 0;      // periods whose bet waited for an open settlement
    std::int64_t unbetIssues = 0;   // issues booked with no bet entered on them
    std::int64_t stoppedBets = 0;   // bets whose settlement came after the user pressed stop
    std::int64_t faults = 0;
    std::int64_t outages = 0;
    std::int64_t rebuilds = 0;
    std::int64_t holds = 0;
    std::int64_t userClicks = 0;
    std::int64_t requests = 0;
};

// A bet as the betting page received it.
struct PageBet
{
    Text digits; // the clicked digits, ascending
    int row = -1;
    Text multiplier;
    std::int64_t atMs = 0;
};

class SoakRun
{
public:
    SoakRun(int lottery, std::uint32_t seed) : lottery_(lottery), rng_(seed)
    {
        window::Form1& f = t.form;
        writeSettingsFiles();
        t.sim.http.setResponder([this](const Text& url) { return answer(url); });
        t.sim.loop.setTickJitter(40, seed);
        program::WireForm(t.app);
        observeCycle();
        program::Form_Load(t.app);
        program::StartTimers(t.app);
        if (lottery_ != 0)
            f.Combo2.setListIndex(static_cast<std::int16_t>(lottery_));
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
        records_ = std::make_unique<testing::RecordWatcher>(f.Text2, t.sim.clock);
        f.Cmdzidong.click();
    }

    /// Runs `ms` of virtual time with the disturbances; checks as it goes.
    void run(std::int64_t ms)
    {
        const std::int64_t end = t.sim.clock.nowMs() + ms;
        while (t.sim.clock.nowMs() < end) {
            const std::int64_t slice = std::min<std::int64_t>(kHourMs, end - t.sim.clock.nowMs());
            scheduleDisturbances(slice);
            t.sim.loop.runFor(slice);
            readPage();
            checkRecords();
            stats.requests += static_cast<std::int64_t>(t.sim.http.requests().size());
            t.sim.http.clearRequests();
            t.sim.dialogs.messages.clear();
        }
    }

    void finish()
    {
        readPage();
        checkRecords();
        // What is not booked yet is still open: at most the issues since the last booking.
        if (!nextIssue_.empty()) {
            const Text latest = drawdata::LatestIssueId(t.app, 0).value_or(Text());
            for (Text issue = nextIssue_; issue <= latest && stats.openAtEnd < 100; issue = Successor(issue))
                ++stats.openAtEnd;
        }
        EXPECT_LE(stats.openAtEnd, 2 + cycle::kOpenDrawStopPeriods) << "lottery " << lottery_;
        // The window says of each draw it passes over that it did, and of no other. The line
        // comes at the tick after the booking that passed it over; the run may end between the two.
        const bool endedBeforeTheLine = t.sim.clock.nowMs() < lastPassedOverMs_ + 2000;
        for (const Text& issue : passedOver_) {
            if (!saidPassedOver_.contains(issue) && !(issue == lastPassedOver_ && endedBeforeTheLine))
                fault("passed over without a line: " + ToUtf8(issue));
        }
        for (const auto& [issue, saidAt] : saidPassedOver_) {
            // Said after the last booking, at the next bet's preparation: the service's record
            // alone tells.
            const auto delivered = deliveredAt_.find(issue);
            const bool notYetDelivered = delivered == deliveredAt_.end() || delivered->second >= saidAt;
            if (!passedOver_.contains(issue) && !(issue >= nextIssue_ && notYetDelivered))
                fault("a passed-over line of a draw the service had delivered: " + ToUtf8(issue));
        }
        EXPECT_NEAR(t.form.profit.toDouble(), expectedProfit_, 1e-6) << "lottery " << lottery_;
        EXPECT_TRUE(errors_.empty()) << "lottery " << lottery_ << ": " << errors_.size()
                                     << " faults, first: " << (errors_.empty() ? std::string() : errors_[0]);
    }

    testing::SimApp t;
    SoakStats stats;

private:
    int periodMinutes() const { return t.form.periodMinutes; }
    std::int64_t periodMs() const { return std::int64_t{periodMinutes()} * 60'000; }

    void writeSettingsFiles()
    {
        // The calibration of the betting page, in the file's order: the digit buttons, the
        // multiplier field, the bet button, the plan tool, the stake sequence, five digits, the
        // free point, button "10", the row distance and the plan tool's second point.
        std::string lines;
        for (int i = 0; i < 10; ++i)
            lines += std::to_string(200 + 30 * i) + ",300\r\n";
        lines += "600,420\r\n700,480\r\n50,50\r\n1,2,4,8,16,32,64,128\r\n5\r\n"
                 "500,300\r\n530,300\r\n40\r\n60,60\r\n";
        for (const auto& row : window::LotteryCatalogue())
            t.sim.files.contents[t.sim.files.join(t.sim.files.programDir(), Text(row.settingsFile))] = lines;
    }

    /// The issue after `issue` (the next day's first after the day's last).
    Text Successor(const Text& issue) const
    {
        const int n = ToInt16(issue.substr(9, 4)).value_or(0);
        if (n < t.form.periodsPerDay)
            return issue.substr(0, 9) + FromAscii(Pad4(n + 1));
        const std::optional<std::int64_t> drawn =
            testing::ScriptedDrawService::DrawMs(issue, periodMinutes());
        return drawdata::IssueId(FromEpochMs(drawn.value_or(0) + 1000).date, 1);
    }
    static std::string Pad4(int n)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", n);
        return text;
    }

    bool inOutage(std::int64_t now) const
    {
        for (const auto& [from, to] : outages_) {
            if (now >= from && now < to)
                return true;
        }
        return false;
    }

    /// The service's record: when each issue's usable document first reached the program.
    ScriptedHttp::Answer served(const Text& issue, ScriptedHttp::Answer answer)
    {
        deliveredAt_.emplace(issue, t.sim.clock.nowMs() + answer.latencyMs);
        return answer;
    }

    ScriptedHttp::Answer answer(const Text& url)
    {
        const Text issue = RequestedIssue(url);
        const Text feed = t.form.feedName;
        std::uniform_int_distribution<int> percent(0, 99);
        const int roll = percent(rng_);
        auto latency = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); };
        const int timeout = t.deploy.requestTimeoutMs;
        if (inOutage(t.sim.clock.nowMs())) {
            ++stats.faults;
            return {Text(), latency(0, 50)};
        }
        if (roll < 70)
            return served(issue, {DrawDocument(issue, feed), latency(5, 300)});
        ++stats.faults;
        if (roll < 76)
            return served(issue, {DrawDocument(issue, feed), latency(500, 1500)}); // slow
        if (roll < 80)
            return {Text(), latency(timeout - 200, timeout)}; // a stall: the client gives up
        if (roll < 84)
            return {Text(), latency(0, 50)}; // a failure: no connection, an error status
        if (roll < 88) {
            Text doc = DrawDocument(issue, feed); // malformed: cut short, or garbage
            return {roll % 2 ? doc.substr(0, static_cast<std::size_t>(latency(0, 40)))
                             : Text(u"<html>502</html>"),
                    latency(5, 300)};
        }
        if (roll < 91) {
            // A blank after the colon: valid JSON, the digits right.
            Text code;
            const Text digits = PublishedCode(issue, feed);
            for (std::size_t i = 0; i < digits.size(); ++i)
                code += (i ? u"," : u"") + Text(1, digits[i]);
            return served(issue,
                          {DrawDocument(issue, feed, u"\"code\": \"" + code + u"\""), latency(5, 300)});
        }
        if (roll < 94) {
            // A short list.
            const Text digits = PublishedCode(issue, feed);
            return {DrawDocument(issue, feed,
                                 u"\"code\":\"" + Text(1, digits[0]) + u"," + Text(1, digits[1]) + u"," +
                                     Text(1, digits[2]) + u"\""),
                    latency(5, 300)};
        }
        // A stale document: the issue before the one asked for.
        const auto previous = drawdata::LatestIssueId(t.app, 1);
        return {DrawDocument(previous.value_or(issue), feed), latency(5, 300)};
    }

    void scheduleDisturbances(std::int64_t slice)
    {
        const std::int64_t start = t.sim.clock.nowMs();
        std::uniform_int_distribution<std::int64_t> when(0, slice - 1);
        // About three user clicks an hour on stop or start, and two held threads.
        for (int i = 0; i < 3; ++i) {
            const bool stop = std::bernoulli_distribution(0.4)(rng_);
            t.sim.loop.at(start + when(rng_), [this, stop] {
                ++stats.userClicks;
                if (stop)
                    stops_.push_back(t.sim.clock.nowMs());
                (stop ? t.form.Cmdstop : t.form.Cmdzidong).click();
            });
        }
        for (int i = 0; i < 2; ++i) {
            const int ms = std::uniform_int_distribution<int>(200, 4500)(rng_);
            t.sim.loop.at(start + when(rng_), [this, ms] {
                ++stats.holds;
                t.sim.loop.sleep(ms); // a modal box, a slow disk: the thread runs nothing meanwhile
            });
        }
        // A history rebuild about once an hour, at any moment (across the marks too).
        if (std::bernoulli_distribution(0.8)(rng_)) {
            t.sim.loop.at(start + when(rng_), [this] {
                ++stats.rebuilds;
                t.form.Ctj.click();
            });
        }
        // An outage (an expired key, the service down) from a draw until one to three periods
        // past its settlement, about every third hour.
        if (std::bernoulli_distribution(0.35)(rng_)) {
            const std::int64_t drawAt = (start + when(rng_)) / periodMs() * periodMs();
            const int periods = std::uniform_int_distribution<int>(1, 3)(rng_);
            const std::int64_t settleAt = drawAt + 11'000;
            outages_.emplace_back(drawAt,
                                  settleAt + periods * periodMs() +
                                      std::uniform_int_distribution<std::int64_t>(0, periodMs() / 2)(rng_));
            ++stats.outages;
        }
    }

    // Counts the settlement failures the user was shown, per tick.
    void observeCycle()
    {
        window::Form1& f = t.form;
        auto tick = f.Timer1.onTimer;
        f.Timer1.onTimer = [this, tick] {
            const std::size_t before = t.sim.dialogs.messages.size();
            if (tick)
                tick();
            for (std::size_t i = before; i < t.sim.dialogs.messages.size(); ++i) {
                if (t.sim.dialogs.messages[i].prompt.starts_with(cycle::kSettlementFailureText))
                    ++failuresShown_;
            }
        };
    }

    void fault(const std::string& what)
    {
        if (errors_.size() < 20)
            errors_.push_back(what);
    }

    // The bets the page received, from the pointer and key events: digit buttons, the multiplier
    // field, the typed digits, the bet button.
    void readPage()
    {
        std::map<std::int64_t, int> perPeriod;
        for (const InputEvent& e : t.sim.input.events()) {
            if (e.kind == InputEvent::Kind::Click) {
                const int column = (e.x - 200) / 30;
                const int row = (e.y - 300) / 40;
                if (e.x >= 200 && e.x < 500 && (e.x - 200) % 30 == 0 && e.y >= 300 && (e.y - 300) % 40 == 0 &&
                    row < 5) {
                    entry_.digits.push_back(static_cast<char16_t>(u'0' + column));
                    entry_.row = row;
                } else if (e.x == 600 && e.y == 420) {
                    typing_ = true;
                    entry_.multiplier.clear();
                } else if (e.x == kBetButton.x && e.y == kBetButton.y) {
                    ++perPeriod[e.atMs / periodMs()];
                    entry_.atMs = e.atMs;
                    std::sort(entry_.digits.begin(), entry_.digits.end());
                    const Text issue =
                        drawdata::RunningIssueId(drawdata::PeriodLengthOf(t.form), FromEpochMs(e.atMs));
                    bets_[issue] = entry_;
                    entry_ = PageBet{};
                    typing_ = false;
                }
            } else if (e.kind == InputEvent::Kind::KeyDown && typing_ && e.key >= platform::kVk0 &&
                       e.key <= platform::kVk0 + 9) {
                entry_.multiplier.push_back(static_cast<char16_t>(u'0' + (e.key - platform::kVk0)));
            }
        }
        for (const auto& [period, clicks] : perPeriod) {
            stats.bets += clicks;
            if (clicks > 1)
                fault("the bet entered " + std::to_string(clicks) + " times in one period");
        }
        t.sim.input.clear();
    }

    /// The issue a record line names: the period number, among the issues drawn just before it
    /// (across midnight too).
    std::optional<Text> IssueOfLine(const Text& period, std::int64_t atMs) const
    {
        for (int back = 0; back < 200; ++back) {
            const std::optional<Text> issue = drawdata::LatestIssueId(
                drawdata::PeriodLengthOf(t.form), FromEpochMs(atMs - back * periodMs()), 0);
            if (issue && Right(*issue, 4) == period)
                return issue;
        }
        return std::nullopt;
    }

    bool stoppedBetween(std::int64_t from, std::int64_t to) const
    {
        for (std::int64_t at : stops_) {
            if (at >= from && at <= to)
                return true;
        }
        return false;
    }

    void checkRecords()
    {
        static constexpr TextView kPositions = u"万千百十个";
        const double divisor = t.form.unitDivisor;
        const double price = 2.0 / divisor;
        const double prize = 19.70;
        for (const testing::RecordWatcher::Line& line : records_->lines) {
            if (Contains(line.text, cycle::kBetHeldForOpenDraw))
                ++stats.heldBets;
            if (const std::size_t at = line.text.find(Text(u" 第"));
                Contains(line.text, cycle::kDrawPassedOver) && at != Text::npos) {
                const std::optional<Text> issue = IssueOfLine(line.text.substr(at + 2, 4), line.atMs);
                if (!issue || !saidPassedOver_.emplace(*issue, line.atMs).second)
                    fault("a passed-over line of no draw, or said twice: " + ToUtf8(line.text));
            }
            const std::vector<Text> parts = testing::RecordLineFields(line.text);
            if (parts.size() != 9 || parts[0].size() != 4 || !IsAsciiDigit(parts[0][0]) ||
                (!parts[3].starts_with(u"中") && !parts[3].starts_with(u"挂")))
                continue;
            ++stats.booked;
            const std::optional<Text> issue = IssueOfLine(parts[0], line.atMs);
            if (!issue) {
                ++stats.wrong;
                fault("a line of no issue: " + ToUtf8(line.text) + " at " +
                      ToUtf8(FormatDateTime(FromEpochMs(line.atMs))));
                continue;
            }
            // In order and once: the issues skipped since the last booking failed with the
            // message, or are lost.
            if (!nextIssue_.empty() && *issue != nextIssue_) {
                if (*issue < nextIssue_) {
                    ++stats.doubled;
                    fault("booked again or out of order: " + ToUtf8(line.text));
                    continue;
                }
                for (Text missing = nextIssue_; missing < *issue; missing = Successor(missing)) {
                    const auto delivered = deliveredAt_.find(missing);
                    const auto said = saidPassedOver_.find(missing);
                    const std::int64_t passedAt =
                        said == saidPassedOver_.end() ? line.atMs : std::min(said->second, line.atMs);
                    if (delivered == deliveredAt_.end() || delivered->second >= passedAt) {
                        // Not delivered before the window passed it over, or before the next draw
                        // was booked: passed over, not lost.
                        ++stats.passedOver;
                        passedOver_.insert(missing);
                        lastPassedOver_ = missing;
                        lastPassedOverMs_ = line.atMs;
                    } else if (failuresShown_ > 0) {
                        --failuresShown_;
                        ++stats.stageFailures;
                    } else {
                        ++stats.lost;
                        fault("never booked: " + ToUtf8(missing));
                    }
                }
            }
            nextIssue_ = Successor(*issue);
            const std::optional<std::int64_t> drawn =
                testing::ScriptedDrawService::DrawMs(*issue, periodMinutes());
            const std::optional<int> settleAt = cycle::MarkSeconds(t.form.settleMark);
            if (drawn && settleAt && line.atMs >= *drawn + (*settleAt + 1) * 1000LL)
                ++stats.late;

            const Text published = PublishedCode(*issue, t.form.feedName);
            const std::size_t position = kPositions.find(parts[5]);
            const double amount = ToDouble(parts[8]).value_or(-1);
            const int flag = ToInt16(parts[6]).value_or(-1);
            const bool hit = parts[3].starts_with(u"中");
            bool right = parts[2] == published && position != TextView::npos;
            const auto bet = bets_.find(*issue);
            double expected = 0;
            if (right && bet != bets_.end() && flag == 1) {
                const PageBet& b = bet->second;
                const double m = ToDouble(b.multiplier).value_or(-1);
                const double count = static_cast<double>(b.digits.size());
                const bool pageHit = Contains(b.digits, Text(1, published[static_cast<std::size_t>(b.row)]));
                expected = pageHit ? (prize / divisor - count * price) * m : count * price * m;
                right = hit == pageHit && parts[4] == b.digits &&
                        position == static_cast<std::size_t>(b.row) && ToInt16(parts[7]).value_or(-1) == m &&
                        std::abs(amount - expected) < 6e-5;
                expectedProfit_ += pageHit ? expected : -expected;
            } else if (right && bet != bets_.end()) {
                // A bet the page got, booked without money: only after the user pressed stop.
                right = amount == 0 && stoppedBetween(bet->second.atMs, line.atMs) &&
                        hit == Contains(parts[4], Text(1, published[position]));
                ++stats.stoppedBets;
            } else if (right) {
                // No bet on this issue: the settlement books no money.
                ++stats.unbetIssues;
                right = flag == 0 && amount == 0 && hit == Contains(parts[4], Text(1, published[position]));
            }
            if (!right) {
                ++stats.wrong;
                std::string near;
                for (const auto& [other, b] : bets_) {
                    if (Left(other, 9) == Left(*issue, 9) &&
                        std::abs(ToInt16(Right(other, 4)).value_or(0) -
                                 ToInt16(Right(*issue, 4)).value_or(0)) <= 2)
                        near += " " + ToUtf8(other) + "@" + ToUtf8(FormatDateTime(FromEpochMs(b.atMs)));
                }
                for (const std::int64_t at : stops_) {
                    if (std::abs(at - line.atMs) < 3 * periodMs())
                        near += " stop@" + ToUtf8(FormatDateTime(FromEpochMs(at)));
                }
                const std::string page = bet == bets_.end() ? "no bet;" + near
                                                            : "bet " + ToUtf8(bet->second.digits) + " row " +
                                                                  std::to_string(bet->second.row) + " x" +
                                                                  ToUtf8(bet->second.multiplier);
                fault("wrong booking of " + ToUtf8(*issue) + " (published " + ToUtf8(published) + ", page " +
                      page + "): " + ToUtf8(line.text) + " at " +
                      ToUtf8(FormatDateTime(FromEpochMs(line.atMs))));
            }
            if (bet != bets_.end())
                bets_.erase(bet);
        }
        records_->lines.clear();
    }

    int lottery_;
    std::mt19937 rng_;
    std::unique_ptr<testing::RecordWatcher> records_;
    std::vector<std::pair<std::int64_t, std::int64_t>> outages_;
    std::vector<std::int64_t> stops_;
    std::map<Text, PageBet> bets_;
    PageBet entry_;
    bool typing_ = false;
    Text nextIssue_;
    std::map<Text, std::int64_t> deliveredAt_;
    std::set<Text> passedOver_;
    std::map<Text, std::int64_t> saidPassedOver_; // when the window said so
    Text lastPassedOver_;
    std::int64_t lastPassedOverMs_ = 0;
    std::int64_t failuresShown_ = 0;
    double expectedProfit_ = 0;
    std::vector<std::string> errors_;
};

class Soak : public ::testing::TestWithParam<int>
{};

TEST_P(Soak, EveryDrawBookedOnceAgainstThePublishedDigitsAndThePagesBet)
{
    const int lottery = GetParam();
    const auto started = std::chrono::steady_clock::now();
    SoakRun run(lottery, static_cast<std::uint32_t>(1000 + lottery));
    const double days = SoakDays() / 12.0;
    run.run(static_cast<std::int64_t>(days * kDayMs));
    run.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const SoakStats& s = run.stats;
    EXPECT_EQ(s.wrong, 0);
    EXPECT_EQ(s.doubled, 0);
    EXPECT_EQ(s.lost, 0);
    EXPECT_GT(s.booked, 0) << "nothing was settled";
    EXPECT_GT(s.bets, 0) << "automatic mode entered no bet";
    const auto n = [](std::int64_t v) { return static_cast<long long>(v); };
    std::printf("lottery %d: %.2f days in %.1f s: %lld booked (%lld wrong, %lld double, %lld lost, %lld "
                "pending then settled, %lld open at the end, %lld failed past the last stage, %lld passed "
                "over), %lld bets "
                "(%lld held for an open draw, %lld issues without a bet, %lld stopped before settlement), "
                "%lld requests (%lld faults, %lld outages), %lld rebuilds, %lld holds, %lld clicks\n",
                lottery, days, seconds, n(s.booked), n(s.wrong), n(s.doubled), n(s.lost), n(s.late),
                n(s.openAtEnd), n(s.stageFailures), n(s.passedOver), n(s.bets), n(s.heldBets),
                n(s.unbetIssues), n(s.stoppedBets), n(s.requests), n(s.faults), n(s.outages), n(s.rebuilds),
                n(s.holds), n(s.userClicks));
}

INSTANTIATE_TEST_SUITE_P(AllLotteries, Soak, ::testing::Range(0, 12));

} // namespace
} // namespace tessaly
