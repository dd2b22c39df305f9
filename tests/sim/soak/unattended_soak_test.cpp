// The unattended soak: the whole program in automatic mode on virtual time, with message boxes
// that stay open as the toolkit's do (their own loop runs the timers meanwhile). Now and then a
// setting is broken before a settlement (the stop-loss box emptied), so that settlement fails
// and its box stays open for seconds to minutes until the user mends the setting; now and then
// the user opens an input box (across a bet mark, a fetch or a settlement, open for up to three
// minutes, past the end of the period; the settlement a bet opened books once the box closes).
// The user starts automatic mode again after every stop.
//
// It checks, against what the outside world saw (the bets the sim input recorded and the digits
// the sim draw service published), never against the program's counters:
//   - no pointer action or key is made while a box is open;
//   - every bet entered is booked exactly once, by the settlement of the draw it was on, as a
//     hit or a miss of the published digit, with the amount of the digits clicked and the
//     multiple typed.
//
// CI runs three simulated hours; the full soak is local:
//   TESSALY_UNATTENDED_SOAK_DAYS=1000 build/dev/tests/tessaly_sim_tests --gtest_filter='UnattendedSoak*'
// (TESSALY_UNATTENDED_SOAK_FIRST_DAY=250 starts at the seed of day 250, to split it among processes).
#include "../cycle/cycle_world.h"
#include "../cycle/page_bets.h"
#include "base/convert.h"
#include "cycle/cycle_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>

namespace tessaly::testing {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMs = 1440 * kMinuteMs;

struct SoakFigures
{
    int days = 0;
    std::int64_t simulatedMs = 0;
    int betsEntered = 0;
    int betsBooked = 0;
    int failureBoxes = 0;
    int inputBoxes = 0;
    std::int64_t boxOpenMs = 0;
    int betsGivenUp = 0; // bet marks that fell inside a box
    int eventsBehindBoxes = 0;
    int bookedWithoutBet = 0;
};

class UnattendedRun
{
public:
    UnattendedRun(std::uint32_t seed, std::int64_t lengthMs)
        : rng_(seed), latencyRng_(seed * 7919u), lengthMs_(lengthMs)
    {}

    void run(SoakFigures& figures)
    {
        CycleWorld& w = world_;
        window::Form1& f = w.t.form;
        platform::sim::SimEventLoop& loop = w.t.sim.loop;
        platform::sim::RecordingDialogs& dialogs = w.t.sim.dialogs;
        w.service.latency = [this](const Text&, std::int64_t) {
            return static_cast<int>(latencyRng_() % 60);
        };
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Tbts.setText(u"1,2,4,8,16,32");
        f.Textshang.setText(u"100000");
        f.Textxia.setText(u"100000");
        f.txtcls.setText(u"30");
        watcher_ = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
        loop.setTickJitter(30, static_cast<std::uint32_t>(rng_()));
        dialogs.openSpans.clear();
        w.t.sim.input.clear();
        const std::int64_t startMs = w.t.sim.clock.nowMs();

        dialogs.openForMs = [this, &w](const Text& prompt) {
            // What the page had seen when the box opened; whatever it sees until the box closes
            // was done behind the box.
            eventsAtOpen_ = w.t.sim.input.events().size();
            // A failed settlement has stopped automatic mode: its box may stay open for minutes.
            if (prompt.starts_with(cycle::kSettlementFailureText))
                return std::uniform_int_distribution<int>(2'000, 480'000)(rng_);
            // An input box may stay open for minutes, past the end of the period whose bet it
            // followed: that bet's settlement books once the box closes, whatever the period.
            return std::uniform_int_distribution<int>(1'000, 180'000)(rng_);
        };
        dialogs.onClosed = [this, &w, &f](const Text& prompt) {
            const auto& events = w.t.sim.input.events();
            for (std::size_t i = eventsAtOpen_; i < events.size(); ++i) {
                ++eventsBehindBoxes_;
                ADD_FAILURE() << "input at " << ToUtf8(FormatDateTime(FromEpochMs(events[i].atMs)))
                              << " behind the box of " << ToUtf8(prompt);
            }
            if (prompt.starts_with(cycle::kSettlementFailureText))
                f.Textxia.setText(u"100000"); // the user mends the stop-loss box
        };
        // Once a period the user looks in: starts automatic mode again after a stop, now and then
        // breaks the stop-loss box before the settlement or opens an input box.
        visit_ = [this, &w, &f, &loop, &dialogs] {
            const std::int64_t now = w.t.sim.clock.nowMs();
            const std::int64_t periodStart = now - now % kMinuteMs;
            if (!loop.modalOpen() && !f.automaticMode())
                f.Cmdzidong.click();
            if (std::uniform_int_distribution<int>(0, 11)(rng_) == 0)
                loop.at(periodStart + kMinuteMs + 10'000, [&f] { f.Textxia.setText(u""); });
            if (std::uniform_int_distribution<int>(0, 39)(rng_) == 0) {
                const std::int64_t at = periodStart + kMinuteMs + static_cast<std::int64_t>(rng_() % 60'000);
                loop.at(at, [&loop, &dialogs] {
                    if (!loop.modalOpen())
                        dialogs.inputBox(u"请输入数字", u"请输入数字", u"");
                });
            }
            loop.at(periodStart + kMinuteMs + 40'000, visit_);
        };
        loop.at(startMs - startMs % kMinuteMs + 40'000, visit_);
        loop.runUntil(startMs + lengthMs_);
        f.Timer1.setEnabled(false);
        f.Timer3.setEnabled(false);
        check(startMs, figures);
    }

private:
    void check(std::int64_t startMs, SoakFigures& figures)
    {
        CycleWorld& w = world_;
        const auto& spans = w.t.sim.dialogs.openSpans;
        const auto& events = w.t.sim.input.events();
        figures.eventsBehindBoxes += eventsBehindBoxes_;
        for (const auto& [from, to] : spans) {
            figures.boxOpenMs += to - from;
            // A bet mark inside the box.
            const std::int64_t mark = from - from % kMinuteMs + 35'000;
            if ((mark >= from && mark < to) || (mark + kMinuteMs >= from && mark + kMinuteMs < to))
                ++figures.betsGivenUp;
        }
        for (const auto& m : w.t.sim.dialogs.messages)
            figures.failureBoxes += m.prompt.starts_with(cycle::kSettlementFailureText) ? 1 : 0;
        figures.inputBoxes += static_cast<int>(w.t.sim.dialogs.inputs.size());

        // The settled lines by the minute of the draw they name (its draw time; a line written
        // after midnight may name a draw of the day before): a settlement whose mark fell inside
        // a box books when the box closes, minutes later.
        std::map<std::int64_t, std::vector<std::vector<Text>>> settled;
        for (const auto& line : watcher_->lines) {
            std::vector<Text> fields = testing::RecordLineFields(line.text);
            if (fields.size() != 9 || Contains(fields[0], u":"))
                continue; // a stop line or a bare summary
            const std::int64_t writtenMinute = line.atMs / kMinuteMs;
            const std::int64_t dayStart = writtenMinute - writtenMinute % 1440;
            std::int64_t drawMinute = dayStart + ToInt16(fields[1].substr(0, 2)).value_or(0) * 60 +
                                      ToInt16(fields[1].substr(3, 2)).value_or(0);
            if (drawMinute > writtenMinute)
                drawMinute -= 1440;
            settled[drawMinute].push_back(fields);
        }
        const Text feed = w.t.form.feedName;
        for (const PageBet& bet : PageBets(events)) {
            ++figures.betsEntered;
            // The bet is on the draw at the end of its minute, settled in the next one.
            const std::int64_t drawMinute = bet.atMs / kMinuteMs + 1;
            const LocalDateTime drawn = FromEpochMs(drawMinute * kMinuteMs);
            const Text when = FormatDateTime(FromEpochMs(bet.atMs));
            const auto it = settled.find(drawMinute);
            if (it == settled.end() || it->second.empty()) {
                // Not due before the end of the run, or held by a box still open at its end.
                const std::int64_t dueMs = drawMinute * kMinuteMs + 11'000;
                const std::int64_t endMs = startMs + lengthMs_;
                const bool heldToTheEnd = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
                    return span.first < dueMs && span.second >= endMs;
                });
                if (dueMs < endMs && !heldToTheEnd)
                    ADD_FAILURE() << "the bet of " << ToUtf8(when) << " was never booked" << around(bet.atMs);
                continue;
            }
            ASSERT_EQ(it->second.size(), 1u) << "the bet of " << ToUtf8(when) << " was booked twice";
            const std::vector<Text>& line = it->second.front();
            const int index = drawn.hour * 60 + drawn.minute;
            const Text issue = drawdata::IssueId(drawn.date, index);
            const std::string published = ScriptedDrawService::DefaultDigits(feed, issue);
            EXPECT_EQ(line[2], FromAscii(published)) << ToUtf8(when);
            const bool hit = bet.hitBy(published);
            EXPECT_EQ(Left(line[3], 1), hit ? u"中" : u"挂") << ToUtf8(when);
            EXPECT_EQ(line[6], u"1") << ToUtf8(when) << ": booked with its money" << around(bet.atMs);
            // The amount of the digits clicked and the multiple typed, at the 厘 unit, prize 19.70.
            const auto multiple = Decimal::Parse(bet.multiple);
            ASSERT_TRUE(multiple) << ToUtf8(when);
            const Decimal d = Decimal::FromInt(static_cast<std::int64_t>(bet.digits.size()));
            const Decimal cost = *d.times(*Decimal::Parse(u"0.002"));
            const Decimal amount = *(hit ? Decimal::Parse(u"0.0197")->minus(cost) : cost)->times(*multiple);
            EXPECT_EQ(*Decimal::Parse(line[8]), amount) << ToUtf8(when);
            ++figures.betsBooked;
            it->second.clear(); // booked once: a second bet on this draw would find nothing
        }
        // And nothing booked with money that no bet stood on.
        for (const auto& [minute, lines] : settled) {
            for (const auto& line : lines) {
                if (line[6] == u"1") {
                    ++figures.bookedWithoutBet;
                    ADD_FAILURE() << "money booked without a bet: " << ToUtf8(line[0])
                                  << around(minute * kMinuteMs);
                }
            }
        }
        figures.simulatedMs += lengthMs_;
    }

    /// What the records box and the boxes show around a moment, for a failure's message.
    std::string around(std::int64_t atMs) const
    {
        std::string out;
        for (const auto& line : watcher_->lines) {
            if (line.atMs > atMs - 2 * kMinuteMs && line.atMs < atMs + 3 * kMinuteMs)
                out += "\n  " + ToUtf8(FormatDateTime(FromEpochMs(line.atMs))) + "  " + ToUtf8(line.text);
        }
        for (const auto& [from, to] : world_.t.sim.dialogs.openSpans) {
            if (to > atMs - 3 * kMinuteMs && from < atMs + 3 * kMinuteMs)
                out += "\n  box " + ToUtf8(FormatDateTime(FromEpochMs(from))) + " .. " +
                       ToUtf8(FormatDateTime(FromEpochMs(to)));
        }
        return out;
    }

    std::mt19937 rng_;
    std::mt19937 latencyRng_;
    std::int64_t lengthMs_;
    CycleWorld world_{LocalDateTime{Date{2024, 3, 15}, 0, 0, 3, 0}};
    std::unique_ptr<RecordWatcher> watcher_;
    std::function<void()> visit_;
    std::size_t eventsAtOpen_ = 0;
    int eventsBehindBoxes_ = 0;
};

TEST(UnattendedSoak, NoBetBehindABoxAndEveryEnteredBetBookedOnce)
{
    const char* daysText = std::getenv("TESSALY_UNATTENDED_SOAK_DAYS");
    const int days = daysText ? std::max(1, std::atoi(daysText)) : 0;
    SoakFigures figures;
    const auto started = std::chrono::steady_clock::now();
    if (days == 0) {
        UnattendedRun run(1, 3 * 60 * kMinuteMs);
        run.run(figures);
    } else {
        // A share of the days (seeds first + 1 ...), so that several processes can split a long soak.
        const char* firstText = std::getenv("TESSALY_UNATTENDED_SOAK_FIRST_DAY");
        const int first = firstText ? std::max(0, std::atoi(firstText)) : 0;
        for (int day = first; day < first + days && !HasFatalFailure(); ++day) {
            UnattendedRun run(static_cast<std::uint32_t>(day + 1), kDayMs);
            run.run(figures);
            ++figures.days;
        }
    }
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_GT(figures.betsEntered, 0);
    EXPECT_GT(figures.failureBoxes, 0) << "the soak must see settlement failures";
    EXPECT_EQ(figures.eventsBehindBoxes, 0);
    EXPECT_EQ(figures.bookedWithoutBet, 0);
    std::cout << "unattended soak: " << figures.simulatedMs / kMinuteMs << " simulated minutes ("
              << figures.days << " days), " << figures.betsEntered << " bets entered, " << figures.betsBooked
              << " booked, " << figures.failureBoxes << " settlement failure boxes, " << figures.inputBoxes
              << " input boxes, " << figures.boxOpenMs / 1000 << " s of boxes open, " << figures.betsGivenUp
              << " bet marks inside a box, " << figures.eventsBehindBoxes << " input events behind a box, "
              << figures.bookedWithoutBet << " bookings without a bet, " << wallMs << " ms\n";
}

} // namespace
} // namespace tessaly::testing
