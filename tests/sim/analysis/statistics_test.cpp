#include "analysis_fixture.h"

#include <string>

namespace tessaly::analysis::testing {
namespace {

using Counts = std::array<std::int16_t, 10>;

class StatisticsPass : public AnalysisTest
{};

TEST_F(StatisticsPass, TenDrawWorkedExample)
{
    f.statWindow = 10;
    // Two older draws of digit 4 fall outside the window.
    f.Ttj.setText(HistoryOfFirstDigits("315530972144"));

    EXPECT_EQ(f.Rdandu.text(), u"3155309721");
    EXPECT_EQ(f.digitCounts, (Counts{1, 2, 1, 2, 0, 2, 0, 1, 0, 1}));
    EXPECT_EQ(f.sortedCounts, (Counts{2, 2, 2, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(f.Rshutong.text(), u"0,1,2,3,4,5,6,7,8,9\r\n1,2,1,2,0,2,0,1,0,1\r\n2,2,2,1,1,1,1,0,0,0");
    EXPECT_EQ(f.Rdaxiao.text(), kWorkedRanking);
    // The write ran the panel refresh before it returned.
    EXPECT_EQ(f.Rlengre.text(), u"4680279135");
}

TEST_F(StatisticsPass, EmptyHistoryCountsNothing)
{
    f.Ttj.setText(HistoryOfFirstDigits("12"));
    f.Ttj.setText(u"");

    EXPECT_EQ(f.Rdandu.text(), u"");
    EXPECT_EQ(f.digitCounts, Counts{});
    EXPECT_EQ(f.Rshutong.text(), u"0,1,2,3,4,5,6,7,8,9\r\n0,0,0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(f.Rdaxiao.text(), u"0|0,0|1,0|2,0|3,0|4,0|5,0|6,0|7,0|8,0|9");
}

struct RankingCase
{
    const char* name;
    std::string firstDigits; // newest first
    const char16_t* ranking;
};

class Ranking : public AnalysisTest, public ::testing::WithParamInterface<RankingCase>
{};

TEST_P(Ranking, OrdersColdToHotByText)
{
    f.Ttj.setText(HistoryOfFirstDigits(GetParam().firstDigits));
    EXPECT_EQ(f.Rdaxiao.text(), GetParam().ranking);
    // The sorted counts are the digit counts, larger first, ties repeated.
    Counts sorted = f.digitCounts;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(f.sortedCounts, sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ranking,
    ::testing::Values(RankingCase{"OneDraw", "7", u"0|0,0|1,0|2,0|3,0|4,0|5,0|6,0|8,0|9,1|7"},
                      RankingCase{"TiesInDigitOrder", "9977335", u"0|0,0|1,0|2,0|4,0|6,0|8,1|5,2|3,2|7,2|9"},
                      // 12 sorts before 3 as text: the hot digit 4 stands on the cold side.
                      RankingCase{"TwelveBeforeThree", std::string(12, '4') + "000",
                                  u"0|1,0|2,0|3,0|5,0|6,0|7,0|8,0|9,12|4,3|0"},
                      RankingCase{"TenBeforeOneBeforeTwo", std::string(10, '3') + "550",
                                  u"0|1,0|2,0|4,0|6,0|7,0|8,0|9,10|3,1|0,2|5"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(StatisticsPass, WindowKeepsTheNewestDraws)
{
    // 45 lines: the newest 30 hold 1, the older 15 hold 8.
    f.statWindow = 30;
    f.Ttj.setText(HistoryOfFirstDigits(std::string(30, '1') + std::string(15, '8')));
    EXPECT_EQ(f.Rdandu.text(), Text(30, u'1'));
    EXPECT_EQ(f.digitCounts[1], 30);
    EXPECT_EQ(f.digitCounts[8], 0);
}

TEST_F(StatisticsPass, ReadsAtMost1501Lines)
{
    f.statWindow = 0;
    f.Ttj.setText(HistoryOfFirstDigits(std::string(1501, '1') + std::string(99, '9')));
    EXPECT_EQ(f.Rdandu.text().size(), 1501u);
    EXPECT_EQ(f.digitCounts[1], 1501);
    EXPECT_EQ(f.digitCounts[9], 0);
    EXPECT_EQ(f.Rdaxiao.text(), u"0|0,0|2,0|3,0|4,0|5,0|6,0|7,0|8,0|9,1501|1");
}

TEST_F(StatisticsPass, ErrorTextUsesUpWindowPlacesButCountsForNoDigit)
{
    f.statWindow = 3;
    f.Ttj.setText(HistoryLine(3, "50000") + u"\r\n数据更新错误或其它问题!请检查key值.\r\n" +
                  HistoryLine(1, "50000") + u"\r\n" + HistoryLine(0, "70000"));
    // Column 12 of the error text is its "!".
    EXPECT_EQ(f.Rdandu.text(), u"5!5");
    EXPECT_EQ(f.digitCounts[5], 2);
    EXPECT_EQ(f.digitCounts[7], 0);
}

TEST_F(StatisticsPass, TrimsLinesAndSkipsLinesTooShort)
{
    f.Combo1.setListIndex(4); // 个位: column 20
    f.Ttj.setText(u"   " + HistoryLine(2, "00003") + u"  \r\n0001 12\r\n" + HistoryLine(0, "00006") +
                  u"\r\n");
    EXPECT_EQ(f.Rdandu.text(), u"36");
}

TEST_F(StatisticsPass, PositionTakesEffectAtTheNextPass)
{
    const Text history = HistoryLine(2, "10007") + u"\r\n" + HistoryLine(1, "20008");
    f.Ttj.setText(history);
    EXPECT_EQ(f.Rdandu.text(), u"12");

    f.Combo1.setListIndex(4);
    EXPECT_EQ(f.Rdandu.text(), u"12");
    RefreshStatistics(t.app);
    EXPECT_EQ(f.Rdandu.text(), u"78");
    EXPECT_EQ(f.Ttj.text(), history);

    // Without a position the last digits are counted again.
    f.Combo1.setListIndex(-1);
    f.Ttj.setText(HistoryLine(3, "55555"));
    EXPECT_EQ(f.Rdandu.text(), u"78");
    EXPECT_EQ(f.digitCounts[7], 1);
    EXPECT_EQ(f.digitCounts[5], 0);
}

TEST_F(StatisticsPass, RefreshRunsThePassTwiceAndThePanelEveryTime)
{
    f.Ttj.setText(HistoryOfFirstDigits("3155309721"));
    int refreshes = 0;
    f.Rdaxiao.onChange = [this, &refreshes] {
        ++refreshes;
        Rdaxiao_Change(t.app);
    };
    // The ranking does not change, yet each pass refreshes the panel, so a gate that opened
    // since lets the number set follow.
    f.Texshu.setText(u"13");
    f.Cshuahao.click();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(f.Rdaxiao.text(), kWorkedRanking);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
}

} // namespace
} // namespace tessaly::analysis::testing
