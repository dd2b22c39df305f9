/*
 * Holds the fixed table of lotteries and copies the chosen row into the window state. Two small
 * builders fill in the figures shared by one-minute and five-minute lotteries, so a table row
 * names only what differs. SelectLottery goes from an index to the form's fields, while
 * LotteryIndexOfFeed goes back from a feed name to the index. Both depend on the row order.
 */
#include "window/catalogue.h"

#include "window/form1.h"

namespace tessaly::window {

namespace {

constexpr LotteryRow OneMinute(TextView name, TextView feed, TextView file, std::optional<TextView> page)
{
    return LotteryRow{name, feed, file, 1, 1440, -5, u"0:35", u"0:31", u"0:08", u"0:11", page};
}

// The period count must fit the period length: 288 × 5 minutes is the same 1440-minute day that
// OneMinute covers with 1440 × 1.
constexpr LotteryRow FiveMinute(TextView name, TextView feed, TextView file, std::optional<TextView> page)
{
    return LotteryRow{name, feed, file, 5, 288, -1, u"0:55", u"0:51", u"0:05", u"0:11", page};
}

// A row's place is its index, so moving a row changes what a stored index selects. Too many rows
// do not compile, but too few do: the array fills the rest with empty rows.
constexpr std::array<LotteryRow, kLotteryCount> kRows{
    OneMinute(u"越南河内一分彩", u"/HN60.json", u"shezhi.ini", u"/#/lottery/ssc/hn1fc/cg"),
    OneMinute(u"腾讯分分彩", u"/TXFFC.json", u"shezhi1.ini", u"/#/lottery/ssc/txffc/cg"),
    FiveMinute(u"越南河内五分彩", u"/HN300.json", u"shezhi2.ini", u"/#/lottery/ssc/hn5fc/cg"),
    OneMinute(u"日本分分彩", u"/RB60.json", u"shezhi3.ini", u"/#/lottery/ssc/rbffc/cg"),
    OneMinute(u"西贡分分彩", u"/XG60.json", u"shezhi4.ini", u"/#/lottery/ssc/xgffc/cg"),
    OneMinute(u"QQ分分彩", u"/QQFFC.json", u"shezhi5.ini", u"/#/lottery/ssc/qq1fc/cg"),
    OneMinute(u"印尼分分彩", u"/YN60.json", u"shezhi6.ini", u"/#/lottery/ssc/ynffc/cg"),
    OneMinute(u"奇趣分分彩", u"/QIQFFC.json", u"shezhi7.ini", u"/#/lottery/ssc/syqiqu/cg"),
    OneMinute(u"比特币分分彩", u"/BTCFFC.json", u"shezhi8.ini", u"/#/lottery/ssc/txdsq/cg"),
    FiveMinute(u"印尼5分彩", u"/YN300.json", u"shezhi9.ini", u"/#/lottery/ssc/ynwfc/cg"),
    OneMinute(u"重庆分分彩", u"/CQFFC.json", u"shezhi10.ini", std::nullopt),
    OneMinute(u"币安比特币分分彩", u"/BABTCFFC.json", u"shezhi11.ini", u"/#"),
};

} // namespace

const std::array<LotteryRow, kLotteryCount>& LotteryCatalogue()
{
    return kRows;
}

std::optional<std::size_t> LotteryIndexOfFeed(TextView feed)
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].feed == feed)
            return i;
    }
    return std::nullopt;
}

void SelectLottery(Form1& form, const Text& platformBaseUrl, std::int16_t index)
{
    // The negative test must come before the cast to size_t below, where -1 would become a huge
    // index.
    if (index < 0 || index >= static_cast<std::int16_t>(kLotteryCount))
        return;
    const LotteryRow& row = kRows[static_cast<std::size_t>(index)];
    form.settingsFileName = Text(row.settingsFile);
    form.periodsPerDay = row.periodsPerDay;
    form.periodMinutes = row.periodMinutes;
    form.Frame1.setCaption(row.displayName);
    form.feedName = Text(row.feed);
    form.countdownShiftSeconds = row.countdownShiftSeconds;
    form.betMark = Text(row.betMark);
    form.planCopyMark = Text(row.planCopyMark);
    form.drawFetchMark = Text(row.drawFetchMark);
    form.settleMark = Text(row.settleMark);
    // The path is joined without a separator and starts with "/" itself, so a base ending in "/"
    // gives a double slash.
    if (row.pagePath)
        form.platformPageUrl = platformBaseUrl + Text(*row.pagePath);
}

} // namespace tessaly::window
