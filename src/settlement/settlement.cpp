#include "settlement/settlement.h"

#include <algorithm>

namespace tessaly::settlement {

std::optional<Decimal> TypableMultiple(const std::optional<Decimal>& stake,
                                       const std::optional<Decimal>& unit)
{
    if (!stake || !unit)
        return std::nullopt;
    const std::optional<Decimal> product = stake->times(*unit);
    if (!product || product->isNegative())
        return std::nullopt;
    // Only a whole number can be typed as digit keys, and only one the booking can hold: a bet
    // the page got at a multiple past the 32-bit range could never be booked. Its money fits
    // then too (ten numbers at 2 yuan times the largest multiple).
    const std::optional<std::int32_t> whole = product->roundToInt32();
    if (!whole || Decimal::FromInt(*whole).compare(*product) != 0)
        return std::nullopt;
    return product;
}

Admission AdmitBet(const std::optional<Decimal>& stake, const std::optional<Decimal>& unit,
                   std::size_t clickableDigits)
{
    // A zero stake enters nothing, whatever the unit box holds.
    if (stake && stake->isZero())
        return Admission::NoStake;
    // A stake that gives no whole multiple to type (an empty or unreadable box, a negative entry,
    // a product with a fraction) would send the bet at whatever the page's field holds.
    if (!TypableMultiple(stake, unit))
        return Admission::NoMultiple;
    // A bet without a digit would send the page's bet button with no number selected.
    if (clickableDigits == 0)
        return Admission::NoDigit;
    return Admission::Enter;
}

TextView AdmissionStopReason(Admission admission)
{
    switch (admission) {
    case Admission::NoMultiple:
        return kNoMultipleReason;
    case Admission::NoDigit:
        return kNoDigitReason;
    case Admission::Enter:
    case Admission::NoStake:
        break;
    }
    return {};
}

std::uint32_t DigitMask(TextView betText)
{
    std::uint32_t mask = 0;
    for (char16_t c : betText) {
        if (c >= u'0' && c <= u'9')
            mask |= 1u << (c - u'0');
    }
    return mask;
}

std::optional<StakeFigures> StakeFiguresOf(const Decimal& stake, const Decimal& unit, bool placed)
{
    const std::optional<Decimal> product = stake.times(unit);
    if (!product)
        return std::nullopt;
    const std::optional<std::int32_t> multiple = product->roundToInt32();
    if (!multiple)
        return std::nullopt;
    return StakeFigures{placed && !product->isZero() ? 1 : 0, *multiple};
}

std::optional<Decimal> NumberPrice(std::int16_t unitDivisor)
{
    TextView price;
    switch (unitDivisor) {
    case 1:
        price = u"2";
        break;
    case 10:
        price = u"0.2";
        break;
    case 100:
        price = u"0.02";
        break;
    case 1000:
        price = u"0.002";
        break;
    default:
        return std::nullopt;
    }
    return Decimal::Parse(price);
}

BetMoney MoneyOf(std::int16_t unitDivisor, const Decimal& prize, std::int16_t digits)
{
    BetMoney money;
    const std::optional<Decimal> price = NumberPrice(unitDivisor);
    const std::optional<Decimal> half = Decimal::Parse(u"0.5");
    if (!price || !half)
        return money;
    money.cost = price->times(Decimal::FromInt(digits));
    // The prize at the unit, P / u, is P times half the price of one number.
    const std::optional<Decimal> unitPrize = prize.times(*price);
    const std::optional<Decimal> paid = unitPrize ? unitPrize->times(*half) : std::nullopt;
    if (paid && money.cost)
        money.net = paid->minus(*money.cost);
    return money;
}

std::optional<std::int16_t> StageMultiple(std::int16_t missStreak, std::span<const Text> sequence)
{
    // A stage past the last entry, or an entry that is no number, has no multiple: the one of
    // the previous stage is kept.
    if (StagePastTheEnd(missStreak, sequence.size()) || missStreak < 0)
        return std::nullopt;
    return ToInt16(sequence[static_cast<std::size_t>(missStreak)]);
}

Text StageWithoutNumberLine(std::int16_t missStreak)
{
    return u" 倍投数列第" + FormatInt(missStreak + 1) + Text(kStageWithoutNumber);
}

Text RecordLine(const DrawPieces& draw, bool hit, std::int16_t streak, const StakeFigures& figures,
                double amount, TextView betText, TextView row, TextView page)
{
    // The issue's last four digits: its period index.
    Text line(draw.issue.size() > 9 ? draw.issue.substr(9) : TextView());
    line += u' ';
    line += draw.drawTime;
    line += u' ';
    line += draw.digits;
    line += hit ? u" 中" : u" 挂";
    line += FormatTwoDigits(streak);
    line += u' ';
    // The bet text on one line: a line break (a plan copied with one) would split the record.
    for (char16_t c : betText) {
        if (c != u' ' && c != u'\r' && c != u'\n')
            line += c;
    }
    line += u' ';
    line += row;
    line += u' ';
    line += FormatInt(figures.flag);
    line += u' ';
    line += FormatFourDigits(figures.multiple);
    line += u' ';
    line += FormatFixed(amount, 4);
    // Last, so the readers of the fields before it (the streaks, the scripts) read them as ever.
    if (!page.empty()) {
        line += u' ';
        line += page;
    }
    return line;
}

bool StakeBack(std::int16_t& hitStreak, std::int16_t& missStreak, std::int16_t& stakeMultiple,
               std::span<const Text> sequence)
{
#ifndef TESSALY_SETTLEMENT_FAULT_STAKE_BACK
    missStreak = 0;
    hitStreak = 0;
#else
    // The fault build of the booking test: the stake goes back, the stage stays.
    (void)hitStreak;
    (void)missStreak;
#endif
    const std::optional<std::int16_t> first = sequence.empty() ? std::nullopt : ToInt16(sequence.front());
    if (!first)
        return false;
    stakeMultiple = *first;
    return true;
}

} // namespace tessaly::settlement
