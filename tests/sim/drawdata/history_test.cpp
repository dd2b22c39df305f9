#include "drawdata/draw_client.h"
#include "drawdata/history.h"
#include "fake_draw_service.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

using testing::FakeDrawService;
using testing::RequestedIssues;
using testing::SimApp;

// The break that closes the last line would otherwise count as an empty extra line; only one
// trailing piece is dropped, so blank lines elsewhere still show.
std::vector<Text> LinesOf(const Text& text)
{
    std::vector<Text> lines = Split(text, kCrLf);
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::vector<Text> PeriodsOf(const Text& history)
{
    std::vector<Text> periods;
    for (const Text& line : LinesOf(history))
        periods.push_back(Left(line, 4));
    return periods;
}

// Four-digit periods going down from the given one: Countdown(144, 30) runs from 0144 to 0115, and
// a count of 0 gives an empty list.
std::vector<Text> Countdown(int from, int count)
{
    std::vector<Text> periods;
    for (int i = 0; i < count; ++i)
        periods.push_back(FormatFourDigits(from - i));
    return periods;
}

struct HistoryFixture : ::testing::Test
{
    SimApp t;
    FakeDrawService service;
    int historyChanges = 0;

    void SetUp() override
    {
        t.selectLottery(0);
        service.install(t);
        t.form.Ttj.onChange = [this] { ++historyChanges; };
    }
    void useLottery(std::int16_t index)
    {
        t.selectLottery(index);
        // The form's period is only right once the lottery is selected, so the service copies it
        // afterwards.
        service.periodMinutes = t.form.periodMinutes;
    }
};

TEST_F(HistoryFixture, HistoryLineIsBuiltFromItsOwnDocumentAndLeavesTheLatestDraw)
{
    t.setTime(2, 3, 30); // latest issue 0123
    t.form.latestDraw.digits = {u'4', u'4', u'4', u'4', u'4'};
    t.form.fetchFailed = true;

    // Period 0121 draws 7,0,3,6,9 in the fake service.
    EXPECT_EQ(FetchHistoryLine(t.app, 2), u"0121 70369 7 0 3 6 9");
    EXPECT_EQ(RequestedIssues(t), (std::vector<Text>{u"0121"}));
    EXPECT_EQ(t.form.latestCode(), u"44444");
    EXPECT_EQ(t.form.latestDigits[0], u"4");
    EXPECT_TRUE(t.form.fetchFailed) << "fetchFailed belongs to the latest draw's fetch";

    // A download without a usable document is no history line.
    service.failingIssues.insert(u"20240315-0120");
    EXPECT_EQ(FetchHistoryLine(t.app, 3), kFetchErrorText);
}

TEST_F(HistoryFixture, HistoryLineWithoutAnIssueToAskForDownloadsNothing)
{
    t.setTime(0, 0, 40); // no period completed today: only back 0 names an issue
    t.form.latestDraw.digits = {u'1', u'2', u'3', u'4', u'5'};
    EXPECT_EQ(FetchHistoryLine(t.app, 1), kFetchErrorText);
    EXPECT_TRUE(t.sim.http.requests().empty());
    EXPECT_EQ(t.form.latestCode(), u"12345");

    EXPECT_EQ(FetchHistoryLine(t.app, 0), u"1440 03692 0 3 6 9 2");
    EXPECT_EQ(t.sim.http.requests().back().url,
              u"https://localhost:47443/K0c4f1b7e3a5b9f/20240314-1440/HN60.json");
}

struct RebuildCase
{
    const char* name;
    std::int16_t lottery;
    int hour, minute, second;
    Text depth;
    std::vector<Text> periods;
};

class RebuildCounts : public HistoryFixture, public ::testing::WithParamInterface<RebuildCase>
{};

// At 00:10:30 ten periods are done, so a depth of 30 yields ten lines; at 12:00 a five-minute
// lottery has done 720 / 5 = 144, enough for all 30. Lines and requests must match the same list,
// which rules out downloads that leave no line.
TEST_P(RebuildCounts, DownloadsTheNewestPeriodsOfTodayOnly)
{
    const RebuildCase& c = GetParam();
    useLottery(c.lottery);
    t.setTime(c.hour, c.minute, c.second);
    t.form.Tjiange.setText(c.depth);
    t.form.Ttj.setText(u"old history\r\n");
    // Seeding the box above already fired a Change, which must not count.
    historyChanges = 0;

    Ctj_Click(t.app);

    EXPECT_EQ(PeriodsOf(t.form.Ttj.text()), c.periods);
    EXPECT_EQ(RequestedIssues(t), c.periods);
    EXPECT_EQ(t.form.statWindow, ToInt16(c.depth).value());
    // One Change for the emptied box, one for the new history (none when both are empty).
    EXPECT_EQ(historyChanges, c.periods.empty() ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    History, RebuildCounts,
    ::testing::Values(RebuildCase{"ten_minutes_after_midnight", 0, 0, 10, 30, u"30", Countdown(10, 10)},
                      RebuildCase{"five_minute_lottery_at_noon", 2, 12, 0, 0, u"30", Countdown(144, 30)},
                      RebuildCase{"depth_zero", 0, 12, 0, 0, u"0", {}},
                      RebuildCase{"first_period_of_the_day", 0, 0, 0, 30, u"30", {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HistoryFixture, RebuildWritesOneLinePerDrawNewestFirstAndPausesBetweenDownloads)
{
    t.setTime(2, 3, 30);
    t.form.Tjiange.setText(u"3");
    t.form.Tnew.setText(u"250");
    t.form.Rshutong.setText(u"table");
    t.form.Rdaxiao.setText(u"ranking");

    Ctj_Click(t.app);

    EXPECT_EQ(t.form.Ttj.text(), u"0123 14703 1 4 7 0 3\r\n0122 47036 4 7 0 3 6\r\n0121 70369 7 0 3 6 9\r\n");
    // The pause follows each download, the last included: three downloads, three sleeps.
    EXPECT_EQ(t.sim.loop.sleeps(), (std::vector<int>{250, 250, 250}));
    const auto& requests = t.sim.http.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].atMs - requests[0].atMs, 250);
    EXPECT_TRUE(t.form.Rshutong.text().empty());
    EXPECT_TRUE(t.form.Rdaxiao.text().empty());
}

TEST_F(HistoryFixture, AFailedDownloadLeavesTheErrorTextAsItsLineAndTheRebuildGoesOn)
{
    t.setTime(2, 3, 30);
    t.form.Tjiange.setText(u"3");
    service.failingIssues = {u"20240315-0122"};

    Ctj_Click(t.app);

    const std::vector<Text> lines = LinesOf(t.form.Ttj.text());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], kFetchErrorText);
    EXPECT_EQ(Left(lines[2], 4), u"0121");
    EXPECT_FALSE(t.form.fetchFailed);
}

// The depth is read again before every download; events pumped after each download can change it.
TEST_F(HistoryFixture, LoweringTheDepthDuringTheRebuildEndsItBeforeTheNextDownload)
{
    t.setTime(12, 0, 0);
    t.form.Tjiange.setText(u"30");
    // Downloads start at 0, 800, 1600 ... ms; the tenth at 7200 ms, then the pause until 8000.
    t.sim.loop.after(7500, [this] { t.form.Tjiange.setText(u"5"); });

    Ctj_Click(t.app);

    // The tenth line is in when the depth drops to 5, and nothing is removed again; statWindow
    // keeps the 30 read at the start.
    EXPECT_EQ(PeriodsOf(t.form.Ttj.text()), Countdown(720, 10));
    EXPECT_EQ(t.form.statWindow, 30);
}

TEST_F(HistoryFixture, TheClockIsReadAgainBeforeEveryDownload)
{
    // Two periods done at the start; the third opens during the second pause.
    t.setTime(0, 2, 59);
    t.form.Tjiange.setText(u"30");

    Ctj_Click(t.app);

    // Back 0 at 00:02:59.0 is 0002, back 1 at 00:02:59.8 is 0001, and back 2 at 00:03:00.6 counts
    // from 0003 and lands on 0001 again.
    EXPECT_EQ(PeriodsOf(t.form.Ttj.text()), (std::vector<Text>{u"0002", u"0001", u"0001"}));
}

TEST_F(HistoryFixture, AnEmptyDepthLeavesEverythingAsItWas)
{
    t.setTime(12, 0, 0);
    t.form.Ttj.setText(u"0720 16925 1 6 9 2 5\r\n");
    t.form.statWindow = 30;
    t.form.Tjiange.setText(u"");

    Ctj_Click(t.app);

    EXPECT_TRUE(t.sim.http.requests().empty());
    EXPECT_EQ(t.form.Ttj.text(), u"0720 16925 1 6 9 2 5\r\n");
    EXPECT_EQ(t.form.statWindow, 30);
}

TEST_F(HistoryFixture, AnEmptyPauseSpacesTheDownloadsByTheDesignedPause)
{
    t.setTime(12, 0, 0);
    t.form.Tjiange.setText(u"2");
    t.form.Tnew.setText(u"");

    Ctj_Click(t.app);

    EXPECT_EQ(t.sim.loop.sleeps(), (std::vector<int>{800, 800}));
}

} // namespace
} // namespace tessaly::drawdata
