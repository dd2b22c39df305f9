/*
 * Runs Timer2_Timer, the tick that keeps the status area current, and checks its results: the
 * clock and countdown in Label1, the draw line or the drawing animation in Label2, and the pointer
 * position in the window caption. A tick pauses and pumps events before it writes the clock, and
 * it fetches while the issue shown in Label2 lags behind the clock. The tests up to the last call
 * the tick directly, so one call is one tick; the last lets the event loop drive the timer.
 */
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "drawdata/status_line.h"
#include "fake_draw_service.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

using testing::FakeDrawService;
using testing::SimApp;

// Every caption Label2 shows, with the virtual time it appeared.
struct CaptionLog : window::ControlObserver
{
    // Must be set before the log is attached to a control, since each change reads it.
    platform::sim::SimClock* clock = nullptr;
    std::vector<std::pair<std::int64_t, Text>> shown;
    void controlChanged(window::Control& control) override
    {
        shown.emplace_back(clock->nowMs(), static_cast<window::Label&>(control).caption());
    }
};

struct StatusFixture : ::testing::Test
{
    SimApp t;
    FakeDrawService service;
    CaptionLog label2;

    void SetUp() override
    {
        useLottery(0);
        service.install(t);
        t.form.screenWidthPx = 1920;
        t.form.screenHeightPx = 1080;
        label2.clock = &t.sim.clock;
        // Attached last, so captions set while the lottery is selected stay out of the log.
        t.form.Label2.setObserver(&label2);
    }
    void useLottery(std::int16_t index)
    {
        t.selectLottery(index);
        service.periodMinutes = t.form.periodMinutes;
    }
};

struct RefetchCase
{
    const char* name;
    int hour, minute, second;
    Text shown;
    bool fetches;
};

class RefetchRule : public StatusFixture, public ::testing::WithParamInterface<RefetchCase>
{};

// One tick compares Label2's caption with the clock: at 12:05 the latest issue is 12 * 60 + 5 =
// 0725, so 0724 leads to a fetch and 0725 does not. Right after midnight the latest is still
// yesterday's 1440. The error text and an animation frame carry no issue and count as lagging.
TEST_P(RefetchRule, FetchesWhileTheShownIssueLagsTheClock)
{
    const RefetchCase& c = GetParam();
    t.setTime(c.hour, c.minute, c.second);
    t.form.Label2.setCaption(c.shown);

    Timer2_Timer(t.app);

    EXPECT_EQ(t.sim.http.requests().size(), c.fetches ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Status, RefetchRule,
    ::testing::Values(RefetchCase{"previous_minute_shown", 12, 5, 2, u"20240315-0724 12:04:00 12345", true},
                      RefetchCase{"latest_issue_shown", 12, 5, 10, u"20240315-0725 12:05:00 12345", false},
                      RefetchCase{"yesterdays_last_issue_right_after_midnight", 0, 0, 30,
                                  u"20240314-1440 00:00:00 12345", false},
                      RefetchCase{"error_text_shown", 12, 5, 10, Text(kFetchErrorText), true},
                      RefetchCase{"animation_frame_shown", 12, 5, 10, u"开奖中→", true}),
    [](const auto& param) { return std::string(param.param.name); });

struct CountdownCase
{
    const char* name;
    std::int16_t lottery;
    int hour, minute, second;
    Text clock;
    bool drawing;
};

class CountdownTable : public StatusFixture, public ::testing::WithParamInterface<CountdownCase>
{};

TEST_P(CountdownTable, ClockColourAndAnimation)
{
    const CountdownCase& c = GetParam();
    useLottery(c.lottery);
    t.setTime(c.hour, c.minute, c.second);
    // The draw the clock expects is already shown, so no fetch runs and only the tick's own
    // pauses pass.
    const Text latest = drawdata::LatestIssueId(t.app, 0).value();
    t.form.Label2.setCaption(latest + u" 12:00:00 12345");
    // Setting the caption was logged too; only what the tick itself shows may remain.
    label2.shown.clear();

    Timer2_Timer(t.app);

    EXPECT_EQ(t.form.Label1.caption(), c.clock);
    EXPECT_EQ(t.form.Label1.foreColor(), c.drawing ? window::kRed : window::kBlack);
    if (c.drawing) {
        // Six frames 50 ms apart; the last one stays; then the tick's own pause.
        ASSERT_EQ(label2.shown.size(), 6u);
        EXPECT_EQ(label2.shown.front().second, u"开奖中→");
        EXPECT_EQ(label2.shown.back().second, u"开奖中                ------→");
        for (std::size_t i = 1; i < label2.shown.size(); ++i)
            EXPECT_EQ(label2.shown[i].first - label2.shown[i - 1].first, 50);
        EXPECT_EQ(t.sim.loop.sleeps(), (std::vector<int>(6, 50)));
    } else {
        EXPECT_TRUE(label2.shown.empty());
        EXPECT_EQ(t.sim.loop.sleeps(), (std::vector<int>{50}));
    }
}

// For one minute the countdown is 65 minus the second while that stays below 60, so second 30
// shows 35 and second 6 shows 59; in seconds 0 to 4 it is 5 minus the second. For five minutes it
// runs to one second past the boundary: 10:04:56 shows 5 and turns red, 10:04:55 shows 6 and stays
// black. At 10:03:57 the seconds read 04 but a minute is left, so the colour must not go by the
// seconds alone.
INSTANTIATE_TEST_SUITE_P(
    Status, CountdownTable,
    ::testing::Values(
        // One-minute lotteries count down to second 5 of every minute; seconds 0 - 4 are red.
        CountdownCase{"one_minute_after_the_boundary", 0, 12, 0, 6, u"12:00:06  00:00:59", false},
        CountdownCase{"one_minute_at_the_shifted_boundary", 0, 12, 0, 5, u"12:00:05  00:00:00", false},
        CountdownCase{"one_minute_first_red_second", 0, 12, 0, 0, u"12:00:00  00:00:05", true},
        CountdownCase{"one_minute_last_red_second", 0, 12, 0, 4, u"12:00:04  00:00:01", true},
        CountdownCase{"one_minute_mid_period", 0, 2, 3, 30, u"2:03:30  00:00:35", false},
        // Five-minute lotteries are shifted by one second.
        CountdownCase{"five_minute_early_in_the_period", 2, 10, 5, 2, u"10:05:02  00:04:59", false},
        CountdownCase{"five_minute_one_second_after_the_boundary", 2, 10, 5, 1, u"10:05:01  00:04:00", false},
        CountdownCase{"five_minute_just_before_red", 2, 10, 4, 55, u"10:04:55  00:00:06", false},
        CountdownCase{"five_minute_first_red_second", 2, 10, 4, 56, u"10:04:56  00:00:05", true},
        CountdownCase{"five_minute_red_at_the_boundary", 2, 10, 5, 0, u"10:05:00  00:00:01", true},
        CountdownCase{"five_minute_not_red_a_minute_earlier", 2, 10, 3, 57, u"10:03:57  00:01:04", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StatusFixture, CaptionFollowsThePointerOnTheNextTick)
{
    t.setTime(12, 0, 20);
    t.form.Frame1.setCaption(u"越南河内一分彩");
    t.sim.input.setPointer(812, 433);

    Timer2_Timer(t.app);
    EXPECT_EQ(t.form.window.caption(), u"越南河内一分彩Tessaly  鼠标位置:X:812 Y:433  分辨率:1920X1080");
    EXPECT_EQ(t.form.cursorPos, (window::ScreenPoint{812, 433}));
    EXPECT_EQ(t.form.savedCursorPos, (window::ScreenPoint{812, 433}));

    t.sim.input.setPointer(5, 0);
    Timer2_Timer(t.app);
    EXPECT_EQ(t.form.window.caption(), u"越南河内一分彩Tessaly  鼠标位置:X:5 Y:0  分辨率:1920X1080");
    EXPECT_EQ(t.form.savedCursorPos, (window::ScreenPoint{5, 0}));
}

TEST_F(StatusFixture, PendingEventsRunAfterThePauseBeforeTheClockIsWritten)
{
    t.setTime(12, 0, 20);
    t.form.Label1.setCaption(u"before");
    Text seen;
    std::int64_t ranAt = 0;
    // The callback is due at once, but a sleep runs nothing, so it waits for the pump 50 ms later
    // and still sees the old caption.
    t.sim.loop.post([&] {
        seen = t.form.Label1.caption();
        ranAt = t.sim.clock.nowMs();
    });
    const std::int64_t start = t.sim.clock.nowMs();

    Timer2_Timer(t.app);

    EXPECT_EQ(seen, u"before");
    EXPECT_EQ(ranAt - start, 50);
    EXPECT_EQ(t.form.Label1.caption(), u"12:00:20  00:00:45");
}

// Over a draw boundary on the running timer: the tick refetches until the new draw is there,
// the drawing phase overwrites it, and the tick after the phase brings it back for good.
TEST_F(StatusFixture, AfterTheDrawingPhaseTheDrawLineStandsAgain)
{
    WireDrawData(t.app);
    t.form.Timer2.setInterval(500);
    t.form.Timer2.setEnabled(true);
    t.sim.loop.addTimer(t.form.Timer2);
    t.setTime(11, 59, 58);
    // At 11:59:58 issue 0719 is the latest, so nothing is fetched until 12:00:00 makes 0720 due;
    // the service withholds that one until 12:00:02.
    t.form.Label2.setCaption(u"20240315-0719 11:59:00 33333");
    service.failingIssues = {u"20240315-0720"};
    t.sim.loop.at(ToEpochMs(LocalDateTime{Date{2024, 3, 15}, 12, 0, 2, 0}),
                  [this] { service.failingIssues.clear(); });

    t.sim.loop.runFor(8000);

    EXPECT_EQ(t.form.Label2.caption(),
              u"20240315-0720 12:00:00 " + KeepDigits(FakeDrawService::DigitList(u"20240315-0720")));
    // Fetching stopped once the line stood: after 12:00:05 no more requests.
    const std::int64_t lastRequest = t.sim.http.requests().back().atMs;
    // Red ends with second 4, so the first tick from 12:00:05 on restores the line; 600 ms covers
    // the 500 ms interval and some pauses. The lower bound shows that a fetch after the animation
    // was needed.
    EXPECT_LE(lastRequest, ToEpochMs(LocalDateTime{Date{2024, 3, 15}, 12, 0, 5, 600}));
    EXPECT_GE(lastRequest, ToEpochMs(LocalDateTime{Date{2024, 3, 15}, 12, 0, 5, 0}));
}

} // namespace
} // namespace tessaly::drawdata
