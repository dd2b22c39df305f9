#include "backtest/rules.h"

#include "window/catalogue.h"
#include "window/form1.h"

namespace tessaly::backtest {

RulesOrError RulesFromForm(const window::Form1&, AfterStop)
{
    return {std::nullopt, u"not built yet"};
}

RulesOrError ApplySettingsText(Rules, TextView)
{
    return {std::nullopt, u"not built yet"};
}

RulesOrError ApplySettingsFile(Rules, const std::filesystem::path&)
{
    return {std::nullopt, u"not built yet"};
}

LotteryTiming TimingOfLottery(int)
{
    return {};
}

std::vector<Text> SplitStakeSequence(TextView)
{
    return {};
}

} // namespace tessaly::backtest
