/*
 * Changes the lottery through Combo2 with the program's handlers wired and the fake draw service
 * answering, then checks what the change leaves on the form: the row's settings, the latest draw,
 * the prediction header, the settings file and the platform page. The fixture fills Combo2 from
 * the catalogue before a test calls choose, because choose works by list index. The clock starts
 * at 10:07:00, and the expected issue numbers follow from it.
 */
#include "drawdata/draw_client.h"
#include "drawdata/game_switch.h"
#include "drawdata/issue_clock.h"
#include "fake_draw_service.h"

#include <gtest/gtest.h>

namespace tessaly::drawdata {
namespace {

using testing::FakeDrawService;
using testing::RequestedIssues;
using testing::SimApp;

struct SwitchFixture : ::testing::Test
{
    SimApp t{LocalDateTime{Date{2024, 3, 15}, 10, 7, 0, 0}};
    FakeDrawService service;

    void SetUp() override
    {
        service.install(t);
        WireDrawData(t.app);
        for (const auto& row : window::LotteryCatalogue())
            t.form.Combo2.addItem(row.displayName);
        t.selectLottery(0);
    }
    void choose(int index)
    {
        // The service's period goes first, because setting the list index runs the whole switch
        // with its downloads before returning. With 5 minutes, period 0121 opens at 121 * 5 = 605
        // minutes, 10:05; a leftover 1 would give 02:01.
        service.periodMinutes = window::LotteryCatalogue().at(static_cast<std::size_t>(index)).periodMinutes;
        t.form.Combo2.setListIndex(index);
    }
};

TEST_F(SwitchFixture, SwitchingToAFiveMinuteLotteryAppliesItsRowAndShowsItsDraw)
{
    t.form.Ttj.setText(u"0606 12345 1 2 3 4 5\r\n");
    t.form.Text2.setText(u"old records\r\n");

    choose(2);

    EXPECT_EQ(t.form.periodMinutes, 5);
    EXPECT_EQ(t.form.periodsPerDay, 288);
    EXPECT_EQ(t.form.Frame1.caption(), u"越南河内五分彩");
    EXPECT_TRUE(t.form.Ttj.text().empty());
    // 10:07 is in period 0122 of a five-minute lottery; 0121 was drawn last.
    const Text line = u"20240315-0121 10:05:00 " + KeepDigits(FakeDrawService::DigitList(u"20240315-0121"));
    EXPECT_EQ(t.form.Label2.caption(), line);
    EXPECT_EQ(t.form.Text2.text(), line + u"\r\n");
    EXPECT_EQ(t.form.Label3.caption(), u"20240315-0122预测号码：");
    ASSERT_EQ(t.sim.http.requests().size(), 2u);
    EXPECT_EQ(t.sim.http.requests()[0].url,
              u"https://localhost:47443/K0c4f1b7e3a5b9f/20240315-0121/HN300.json");
}

TEST_F(SwitchFixture, AFailedDownloadLeavesTheErrorTextInTheStatusLineAndTheLog)
{
    // Form and service hold different keys, so the answer is the service's error document, which
    // carries no draw code.
    service.key = u"Kffffffffffffff";
    t.form.Txtkey.setText(u"Kaaaaaaaaaaaaaa");

    choose(0);

    EXPECT_EQ(t.form.Label2.caption(), kFetchErrorText);
    EXPECT_EQ(t.form.Text2.text(), Text(kFetchErrorText) + u"\r\n");
    EXPECT_TRUE(t.form.fetchFailed);
    // The key goes only into the request, never into what the window shows.
    for (const Text& shown : {t.form.Label2.caption(), t.form.Text2.text(), t.form.Label3.caption(),
                              t.form.window.caption(), t.form.Ttj.text()})
        EXPECT_FALSE(Contains(shown, u"Kaaaaaaaaaaaaaa"));
    for (const auto& message : t.sim.dialogs.messages)
        EXPECT_FALSE(Contains(message.prompt + message.title, u"Kaaaaaaaaaaaaaa"));
}

TEST_F(SwitchFixture, TheNewLotterysSettingsFileIsLoaded)
{
    // One file per lottery, with different numbers, so loading the wrong one shows.
    t.sim.files.contents[u"/sim/program/shezhi2.ini"] = "812,433\r\n";
    t.sim.files.contents[u"/sim/program/shezhi.ini"] = "100,200\r\n";

    choose(2);
    EXPECT_EQ(t.form.Tww[0].text(), u"812,433");
    choose(0);
    EXPECT_EQ(t.form.Tww[0].text(), u"100,200");
    EXPECT_TRUE(t.sim.dialogs.messages.empty());
}

TEST_F(SwitchFixture, InTheFirstPeriodOfTheDayThePredictionHeaderNamesNoIssue)
{
    t.setTime(0, 0, 30);
    choose(1);
    EXPECT_EQ(t.form.Label3.caption(), u"预测号码：");
}

TEST_F(SwitchFixture, PlatformPageFollowsTheRowExceptForTheRowWithoutOne)
{
    choose(0);
    const Text firstPage = t.form.platformPageUrl;
    EXPECT_EQ(firstPage, t.deploy.platformBaseUrl + u"/#/lottery/ssc/hn1fc/cg");
    // Row 10 names no page of its own, so the address from row 0 must survive the switch.
    choose(10);
    EXPECT_EQ(t.form.platformPageUrl, firstPage);
    choose(11);
    EXPECT_EQ(t.form.platformPageUrl, t.deploy.platformBaseUrl + u"/#");
}

TEST_F(SwitchFixture, WithCheck2TickedTheHistoryIsRebuiltBeforeTheSwitchReturns)
{
    // At 10:07 a one-minute lottery has finished 10 * 60 + 7 = 607 periods, so a depth of 3 asks
    // for 0607, 0606 and 0605.
    t.form.Tjiange.setText(u"3");
    t.form.Check2.setValue(1);

    choose(0);

    // Two fetches of the latest draw, then the three history downloads, newest first.
    EXPECT_EQ(RequestedIssues(t), (std::vector<Text>{u"0607", u"0607", u"0607", u"0606", u"0605"}));
    // Three lines, each closed by a line break, split into four pieces, the last one empty.
    EXPECT_EQ(Split(t.form.Ttj.text(), kCrLf).size(), 4u);
    EXPECT_EQ(Left(t.form.Ttj.text(), 4), u"0607");
    EXPECT_EQ(t.form.statWindow, 3);
}

TEST_F(SwitchFixture, WithoutCheck2NoHistoryIsDownloaded)
{
    choose(0);
    EXPECT_EQ(t.sim.http.requests().size(), 2u);
    EXPECT_TRUE(t.form.Ttj.text().empty());
}

} // namespace
} // namespace tessaly::drawdata
