#include "stake/stake_sequence.h"

#include "base/convert.h"
#include "stake/ledger.h"
#include "window/app.h"

#include <array>
#include <cmath>

namespace tessaly::stake {

namespace {

constexpr TextView kTooltipHead = u"倍投数列逗号隔开 ";

// The four money units in the order a double-click steps through them.
constexpr std::array<MoneyUnit, 4> kUnits{{
    {u"厘：", 1000},
    {u"分：", 100},
    {u"角：", 10},
    {u"元：", 1},
}};

// The price of one number in yuan; empty before the unit is set (divisor 0).
std::optional<double> NumberPrice(const window::Form1& form)
{
    if (form.unitDivisor == 0)
        return std::nullopt;
    return 2.0 / form.unitDivisor;
}

/// Tjiangjin as an exact decimal; a text only a float reads (an exponent) is taken to six places.
std::optional<Decimal> PrizeOf(const window::Form1& form)
{
    if (auto exact = Decimal::Parse(form.Tjiangjin.text()))
        return exact;
    if (auto value = ToDouble(form.Tjiangjin.text()))
        return Decimal::Parse(FormatFixed(*value, 6));
    return std::nullopt;
}

void RefreshProfitLabelFromText6(window::App& app)
{
    if (auto digits = ToInt16(app.form.Text6.text()))
        RefreshProfitLabel(app, *digits);
}

} // namespace

ParsedSequence ParseStakeSequence(TextView text)
{
    ParsedSequence parsed;
    if (text.empty())
        return parsed;
    parsed.entries = Split(text, u",");
    for (const Text& entry : parsed.entries) {
        auto value = ToInt16(entry);
        if (!value)
            continue;
        if (auto sum = AddInt16(parsed.sum, *value))
            parsed.sum = *sum;
    }
    return parsed;
}

void Tbts_Change(window::App& app)
{
    window::Form1& f = app.form;
    f.stakeSum = 0;
    f.stakeSequenceText = f.Tbts.text();
    ParsedSequence parsed = ParseStakeSequence(f.stakeSequenceText);
    f.stakeSequence = std::move(parsed.entries);
    f.stakeSum = parsed.sum;
    RefreshSequenceFigures(app);
}

void RefreshSequenceFigures(window::App& app)
{
    window::Form1& f = app.form;
    auto price = NumberPrice(f);
    auto k = ToInt16(f.Text6.text());
    auto b = ToInt16(f.Text5.text());
    if (!price || !k || !b)
        return;
    // b × S is taken in the counters' 16-bit arithmetic, as the stake box always was.
    auto bs = MulInt16(*b, f.stakeSum);
    if (!bs)
        return;
    const double c1 = *price * *k * f.stakeSum;
    const double cb = *price * *k * *bs;
    f.Tbts.setToolTip(Text(kTooltipHead) + FormatInt(f.stakeSum) + u", " + FormatFixed(c1, 4) + u"," +
                      FormatFixed(cb, 4));
    if (const auto lower = DefaultLowerLimit(f.unitDivisor, *k, *b, f.stakeSum))
        f.Textxia.setText(FormatInt(*lower));
}

std::optional<std::int64_t> DefaultLowerLimit(std::int16_t unitDivisor, std::int16_t digits,
                                              std::int16_t unitMultiple, std::int16_t stakeSum)
{
    const auto bs = MulInt16(unitMultiple, stakeSum);
    if (unitDivisor == 0 || !bs)
        return std::nullopt;
    const double cost = 2.0 / unitDivisor * digits * *bs;
    return static_cast<std::int64_t>(std::floor(cost)) + 1;
}

void Text5_Change(window::App& app)
{
    if (app.form.Text6.text().empty())
        return;
    RefreshProfitLabelFromText6(app);
    RefreshSequenceFigures(app);
}

void Text6_Change(window::App& app)
{
    if (app.form.Text6.text().empty())
        return;
    RefreshProfitLabelFromText6(app);
}

void Tyczq_Change(window::App& app)
{
    if (app.form.Tyczq.text() == u"0")
        app.form.Tyczq.setText(u"1");
}

std::int16_t RefreshPeriod(const window::Form1& form)
{
    auto period = ToInt16(form.Tyczq.text());
    return period && *period > 0 ? *period : std::int16_t{1};
}

Text UnitCaptionOf(std::int16_t divisor)
{
    for (const MoneyUnit& unit : kUnits) {
        if (unit.divisor == divisor)
            return Text(unit.caption);
    }
    return {};
}

MoneyUnit NextMoneyUnit(TextView caption)
{
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        if (kUnits[i].caption == caption)
            return kUnits[(i + 1) % kUnits.size()];
    }
    // A caption outside the cycle restarts it at the first unit, so caption and divisor agree again.
    return kUnits.front();
}

void Label19_DblClick(window::App& app)
{
    window::Form1& f = app.form;
    const MoneyUnit next = NextMoneyUnit(f.Label19.caption());
    f.Label19.setCaption(next.caption);
    f.unitDivisor = next.divisor;
    // The profit keeps the amounts as they were booked; only the figures derived from the unit change.
    RefreshProfitLabelFromText6(app);
    Tbts_Change(app);
}

std::optional<StakeFigures> StakeFiguresOf(TextView stake, TextView unit, bool placed)
{
    const auto text4 = Decimal::Parse(stake);
    const auto text5 = Decimal::Parse(unit);
    if (!text4 || !text5)
        return std::nullopt;
    return settlement::StakeFiguresOf(*text4, *text5, placed);
}

std::optional<StakeFigures> CurrentStakeFigures(const window::Form1& form)
{
    return StakeFiguresOf(form.Text4.text(), form.Text5.text(), form.betPlaced);
}

std::optional<Decimal> ExactCostOf(std::int16_t unitDivisor, std::int16_t digits, const StakeFigures& figures)
{
    return settlement::AmountOf(settlement::MoneyOf(unitDivisor, Decimal(), digits), false, figures);
}

std::optional<Decimal> ExactNetWinOf(const window::Form1& form, std::int16_t unitDivisor, std::int16_t digits,
                                     const StakeFigures& figures)
{
    const std::optional<Decimal> prize = PrizeOf(form);
    if (!prize)
        return std::nullopt;
    return settlement::AmountOf(settlement::MoneyOf(unitDivisor, *prize, digits), true, figures);
}

std::optional<Decimal> ExactCostOfBet(const window::Form1& form, std::int16_t digits)
{
    auto figures = CurrentStakeFigures(form);
    if (!figures)
        return std::nullopt;
    return ExactCostOf(form.unitDivisor, digits, *figures);
}

std::optional<Decimal> ExactNetWinOfHit(const window::Form1& form, std::int16_t digits)
{
    auto figures = CurrentStakeFigures(form);
    if (!figures)
        return std::nullopt;
    return ExactNetWinOf(form, form.unitDivisor, digits, *figures);
}

std::optional<double> CostOfBet(const window::Form1& form, std::int16_t digits)
{
    auto exact = ExactCostOfBet(form, digits);
    return exact ? std::optional<double>(exact->toDouble()) : std::nullopt;
}

std::optional<double> NetWinOfHit(const window::Form1& form, std::int16_t digits)
{
    auto exact = ExactNetWinOfHit(form, digits);
    return exact ? std::optional<double>(exact->toDouble()) : std::nullopt;
}

std::optional<double> ProfitEquivalent(const window::Form1& form, const Decimal& profit, std::int16_t digits)
{
    auto price = NumberPrice(form);
    auto base = ToInt16(form.Text5.text());
    if (!price || !base)
        return std::nullopt;
    const double divisor = digits * *price * *base;
    if (divisor == 0)
        return std::nullopt;
    return profit.toDouble() / divisor;
}

bool ApplyStageRule(window::Form1& form)
{
    const std::optional<std::int16_t> multiple =
        settlement::StageMultiple(form.missStreak, form.stakeSequence);
    if (!multiple)
        return false;
    form.stakeMultiple = *multiple;
    return true;
}

bool StagePastTheEnd(const window::Form1& form)
{
    return settlement::StagePastTheEnd(form.missStreak, form.stakeSequence.size());
}

bool RefreshProfitLabel(window::App& app, std::int16_t digits)
{
    window::Form1& f = app.form;
    auto equivalent = ProfitEquivalent(f, f.profit, digits);
    if (!equivalent)
        return false;
    f.Label18.setCaption(u"盈利：" + FormatFixed(f.profit.toDouble(), 4) + Text(kCrLf) + u"折合：" +
                         FormatFixed(*equivalent, 4));
    return true;
}

void WireStake(window::App& app)
{
    window::Form1& f = app.form;
    f.Tbts.onChange = [&app] { Tbts_Change(app); };
    f.Text5.onChange = [&app] { Text5_Change(app); };
    f.Text6.onChange = [&app] { Text6_Change(app); };
    f.Tyczq.onChange = [&app] { Tyczq_Change(app); };
    f.Label19.onDblClick = [&app] { Label19_DblClick(app); };
    f.Label21.onDblClick = [&app] { Label21_DblClick(app); };
}

} // namespace tessaly::stake
