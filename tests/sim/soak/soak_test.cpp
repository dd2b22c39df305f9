// The soak: the whole program on virtual time, day after day, in automatic mode, against a
// draw service that is slow, stalls, fails and sends malformed or stale documents, with
// jittered ticks, a thread held now and then and a user who stops and starts at random.
//
// It checks what a user's money depends on:
//   - every drawn issue is settled exactly once (at its mark, or caught up in its period when
//     the thread was held across the mark), and no tick books two draws;
//   - every booked amount is the win or the cost of the bet standing at the settlement (none
//     while no bet is placed), and the profit is the sum of the booked amounts;
//   - the bet button is clicked at most once per draw period;
//   - no settlement fails for lack of a number, and nothing crashes (the asan job runs it too).
//
// CI runs one simulated day in all (two hours per lottery, a few seconds); the full soak is local:
//   TESSALY_SOAK_DAYS=1000 build/dev/tests/tessaly_sim_tests --gtest_filter='Soak*'
// The days are shared among the twelve lotteries.
#include "base/convert.h"
#include "cycle/cycle_loop.h"
#include "drawdata/issue_clock.h"
#include "program/startup.h"
#include "stake/stake_sequence.h"
#include "support/sim_app.h"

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

// The service's document for an issue, as the sandbox writes it.
Text DrawDocument(const Text& issue, const Text& feed)
{
    const std::uint64_t h = Hash(issue + feed);
    Text code;
    for (int i = 0; i < 5; ++i)
        code += (i ? u"," : u"") + FormatInt(static_cast<std::int64_t>((h >> (8 * i)) % 10));
    // "20240315-0754": the draw time is the end of period 754 of the day.
    const Text date = issue.substr(0, 4) + u"-" + issue.substr(4, 2) + u"-" + issue.substr(6, 2);
    return u"{\"issue\":\"" + issue + u"\",\"code\":\"" + code + u"\",\"opendate\":\"" + date +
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
    std::int64_t settlements = 0;
    std::int64_t bets = 0;
    std::int64_t faults = 0;
    std::int64_t holds = 0;
    std::int64_t userClicks = 0;
    std::int64_t stageFailures = 0;
    std::int64_t requests = 0;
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
        f.Cmdzidong.click();
    }

    /// Runs `ms` of virtual time with random user clicks and held threads; checks as it goes.
    void run(std::int64_t ms)
    {
        const std::int64_t end = t.sim.clock.nowMs() + ms;
        while (t.sim.clock.nowMs() < end) {
            const std::int64_t slice = std::min<std::int64_t>(kHourMs, end - t.sim.clock.nowMs());
            scheduleDisturbances(slice);
            t.sim.loop.runFor(slice);
            checkBets();
            checkSettlements();
            stats.requests += static_cast<std::int64_t>(t.sim.http.requests().size());
            t.sim.http.clearRequests();
            t.sim.dialogs.messages.clear();
        }
    }

    void finish()
    {
        checkBets();
        checkSettlements();
        // The profit is the sum of what the settlements booked, and nothing else moved it.
        EXPECT_NEAR(t.form.profit.toDouble(), booked_, 1e-6) << "lottery " << lottery_;
        EXPECT_TRUE(settlementErrors_.empty())
            << "lottery " << lottery_ << ": "
            << ToUtf8(settlementErrors_.empty() ? Text() : settlementErrors_[0]);
    }

    testing::SimApp t;
    SoakStats stats;

private:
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

    ScriptedHttp::Answer answer(const Text& url)
    {
        const Text issue = RequestedIssue(url);
        const Text feed = t.form.feedName;
        std::uniform_int_distribution<int> percent(0, 99);
        const int roll = percent(rng_);
        auto latency = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); };
        const int timeout = t.deploy.requestTimeoutMs;
        if (roll < 70)
            return {DrawDocument(issue, feed), latency(5, 300)};
        ++stats.faults;
        if (roll < 78)
            return {DrawDocument(issue, feed), latency(500, 1500)}; // slow
        if (roll < 83)
            return {Text(), latency(timeout - 200, timeout)}; // a stall: the client gives up
        if (roll < 88)
            return {Text(), latency(0, 50)}; // a failure: no connection, an error status
        if (roll < 93) {
            Text doc = DrawDocument(issue, feed); // malformed: cut short, or garbage
            return {roll % 2 ? doc.substr(0, static_cast<std::size_t>(latency(0, 40)))
                             : Text(u"<html>502</html>"),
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
    }

    // Wraps the cycle tick: which issue it is about, whether it saw the settlement mark, what it
    // settled and what it booked.
    void observeCycle()
    {
        window::Form1& f = t.form;
        auto tick = f.Timer1.onTimer;
        f.Timer1.onTimer = [this, tick] {
            window::Form1& form = t.form;
            const Text issue = drawdata::LatestIssueId(t.app, 0).value_or(Text());
            const auto key = std::make_pair(form.feedName, issue);
            // The ledger's 16-bit totals stop at 32767; the soak counts on its own.
            if (form.hitTotal > 20000 || form.missTotal > 20000)
                form.hitTotal = form.missTotal = 0;
            const int before = form.hitTotal + form.missTotal;
            const int hitsBefore = form.hitTotal;
            const double profitBefore = form.profit.toDouble();
            const bool placed = form.betPlaced;
            Text bet = ReplaceAll(form.Text1.text(), u" ", u"");
            const auto digits = static_cast<std::int16_t>(bet.size());
            const auto win = stake::NetWinOfHit(form, digits);
            const auto cost = stake::CostOfBet(form, digits);
            const std::size_t messagesBefore = t.sim.dialogs.messages.size();
            if (tick)
                tick();
            // A stage past the last entry of the sequence fails the settlement, as it must; any
            // other failure is a fault of the run.
            const bool failed = t.sim.dialogs.messages.size() > messagesBefore;
            const bool pastLastStage = static_cast<std::size_t>(form.missStreak) >= form.stakeSequence.size();
            if (failed && pastLastStage)
                ++stats.stageFailures;
            else if (failed)
                settlementErrors_.push_back(t.sim.dialogs.messages[messagesBefore].prompt);
            const int settled = form.hitTotal + form.missTotal - before;
            if (settled == 0) {
                EXPECT_EQ(form.profit.toDouble(), profitBefore) << "money moved without a settlement";
                return;
            }
            stats.settlements += settled;
            EXPECT_EQ(settled, 1) << "one tick booked " << settled << " draws";
            EXPECT_EQ(settledCount_[key] += settled, 1)
                << "lottery " << lottery_ << " issue " << ToUtf8(issue) << " settled again";
            if (checkedFromMs_ < 0) {
                // From the period after the first settlement on, every period is checked.
                const std::int64_t periodMs = std::int64_t{form.periodMinutes} * 60'000;
                checkedFromMs_ = (t.sim.clock.nowMs() / periodMs + 1) * periodMs;
            }
            const double amount = form.profit.toDouble() - profitBefore;
            booked_ += amount;
            const bool hit = form.hitTotal > hitsBefore;
            if (failed) {
                // A failed settlement may stop before or after its booking.
            } else if (!placed) {
                EXPECT_EQ(amount, 0.0) << "money booked without a placed bet, issue " << ToUtf8(issue);
            } else if (hit && win) {
                EXPECT_NEAR(amount, *win, 1e-9) << ToUtf8(issue);
            } else if (!hit && cost) {
                EXPECT_NEAR(amount, -*cost, 1e-9) << ToUtf8(issue);
            }
        };
    }

    void checkSettlements()
    {
        // Every period that has ended since the first settlement was settled exactly once: at its
        // mark, or caught up later in the period when the thread was held across the mark.
        const window::Form1& f = t.form;
        const std::int64_t periodMs = std::int64_t{f.periodMinutes} * 60'000;
        const std::int64_t now = t.sim.clock.nowMs();
        for (; checkedFromMs_ >= 0 && checkedFromMs_ + periodMs <= now; checkedFromMs_ += periodMs) {
            const LocalDateTime settleTime = FromEpochMs(checkedFromMs_ + 11'000);
            const Text issue =
                drawdata::LatestIssueId(drawdata::PeriodLengthOf(f), settleTime, 0).value_or(Text());
            const auto key = std::make_pair(f.feedName, issue);
            EXPECT_EQ(settledCount_[key], 1) << "lottery " << lottery_ << " issue " << ToUtf8(issue);
            settledCount_.erase(key);
        }
    }

    void checkBets()
    {
        // The bet button's clicks, per draw period: at most one.
        const int x = kBetButton.x;
        const int y = kBetButton.y;
        const std::int64_t periodMs = std::int64_t{t.form.periodMinutes} * 60'000;
        std::map<std::int64_t, int> perPeriod;
        for (const InputEvent& e : t.sim.input.events()) {
            if (e.kind == InputEvent::Kind::Click && e.x == x && e.y == y)
                ++perPeriod[e.atMs / periodMs];
        }
        for (const auto& [period, clicks] : perPeriod) {
            stats.bets += clicks;
            EXPECT_LE(clicks, 1) << "lottery " << lottery_ << ": the bet entered " << clicks
                                 << " times in one period";
        }
        t.sim.input.clear();
    }

    int lottery_;
    std::mt19937 rng_;
    double booked_ = 0;
    std::int64_t checkedFromMs_ = -1;
    std::map<std::pair<Text, Text>, int> settledCount_;
    std::vector<Text> settlementErrors_;
};

class Soak : public ::testing::TestWithParam<int>
{};

TEST_P(Soak, EveryIssueSettledOnceAndEveryBetEnteredOnce)
{
    const int lottery = GetParam();
    SoakRun run(lottery, static_cast<std::uint32_t>(1000 + lottery));
    const double days = SoakDays() / 12.0;
    run.run(static_cast<std::int64_t>(days * kDayMs));
    run.finish();
    RecordProperty("settlements", static_cast<int>(run.stats.settlements));
    const auto n = [](std::int64_t v) { return static_cast<long long>(v); };
    std::printf(
        "lottery %d: %.2f days, %lld settlements (%lld past the last stage), %lld bets, %lld requests "
        "(%lld faults), %lld holds, %lld clicks\n",
        lottery, days, n(run.stats.settlements), n(run.stats.stageFailures), n(run.stats.bets),
        n(run.stats.requests), n(run.stats.faults), n(run.stats.holds), n(run.stats.userClicks));
    EXPECT_GT(run.stats.settlements, 0) << "nothing was settled";
    EXPECT_GT(run.stats.bets, 0) << "automatic mode entered no bet";
}

INSTANTIATE_TEST_SUITE_P(AllLotteries, Soak, ::testing::Range(0, 12));

} // namespace
} // namespace tessaly
