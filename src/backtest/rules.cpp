// The rules of a replay, read from the window and from a settings file the way the program
// reads its boxes at the moment of use.
#include "backtest/rules.h"

#include "cycle/cycle_loop.h"
#include "settings/settings_file.h"
#include "stake/stake_sequence.h"
#include "window/catalogue.h"
#include "window/form1.h"

#include <fstream>
#include <iterator>

namespace tessaly::backtest {

namespace {

constexpr std::size_t kStakeSequenceLine = 13;
constexpr std::size_t kDigitCountLine = 14;

// The text is copied into the result. A failure carries no rules at all, never half-filled ones,
// and a success carries an empty error.
RulesOrError Fail(TextView what)
{
    return {std::nullopt, Text(what)};
}

// Tjiangjin as the settlement reads it: an exact decimal, or a float's text to six places.
std::optional<Decimal> PrizeOf(TextView text)
{
    if (auto exact = Decimal::Parse(text))
        return exact;
    // Reached by texts the exact parse refuses, such as one with an exponent: "9.7e1" becomes
    // 97.0, then "97.000000", then the decimal 97. Six places is the limit on this path, so "1e-7"
    // ends as zero.
    if (auto value = ToDouble(text))
        return Decimal::Parse(FormatFixed(*value, 6));
    return std::nullopt;
}

} // namespace

// Boxes are read in turn and the first one that cannot be used ends the conversion, so the error
// names one problem even when several boxes are wrong.
RulesOrError RulesFromForm(const window::Form1& f, AfterStop afterStop)
{
    Rules r;
    r.stakeSequence = f.stakeSequence;
    // A fraction does not fail here: "4.5" gives 4 and "5.5" gives 6. Text that is no number, or a
    // value outside 16 bits, does.
    const auto digits = ToInt16(f.Text6.text());
    if (!digits)
        return Fail(u"Text6 (码数) holds no whole number");
    r.digitCount = *digits;
    r.unitDivisor = f.unitDivisor;
    const auto base = Decimal::Parse(f.Text5.text());
    if (!base)
        return Fail(u"Text5 (倍数) holds no number");
    r.baseMultiplier = *base;
    const auto prize = PrizeOf(f.Tjiangjin.text());
    if (!prize)
        return Fail(u"Tjiangjin (奖金) holds no number");
    r.prize = *prize;
    r.refreshPeriod = stake::RefreshPeriod(f);
    const auto upper = Decimal::Parse(f.Textshang.text());
    const auto lower = Decimal::Parse(f.Textxia.text());
    const auto planned = ToInt16(f.Txtcishu.text());
    if (!upper || !lower || !planned)
        return Fail(u"a limit (Textshang, Textxia or Txtcishu) holds no number");
    r.upperLimit = *upper;
    r.lowerLimit = *lower;
    r.plannedWins = *planned;
    r.sameNumberStops = f.Check3.ticked();
    r.missTrail = f.Tgua.text();
    r.slotActive = f.slotActive;
    r.machineSelect = f.Check2.ticked();
    r.position = f.Combo1.listIndex();
    // The position picks one of a draw's five digits, so a negative index is refused as well as
    // one past 4.
    if (r.position < 0 || r.position > 4)
        return Fail(u"Combo1 selects no bet position");
    r.dynamicOn = f.Check4.ticked();
    r.dynamicOption = -1;
    // The loop ends at the first selected option; with none selected the value stays -1.
    for (std::size_t k = 0; k < f.Option1.size() && r.dynamicOption < 0; ++k) {
        if (f.Option1[k].value())
            r.dynamicOption = static_cast<int>(k);
    }
    r.statWindow = f.statWindow;
    // Unlike the limits above, these two are stored unchecked: text that does not convert leaves
    // the optional empty, which means an open gate and not an error.
    r.refreshInterval = ToInt16(f.Txuanhaojiange.text());
    r.positionGap = ToInt16(f.Tbuju.text());
    r.numberSet = f.Texshu.text();
    r.fetchCount = f.fetchCount;
    r.killRank = f.killRank;
    r.trackedKillDigit = Left(f.Label29.caption(), 1);
    r.dynamicShown = f.Label31.caption();
    const int lottery = f.Combo2.listIndex();
    // The catalogue row has to be applied first, because the window's own period and marks then
    // overwrite it. Each does so only when usable: a period of 0 or an unreadable mark leaves the
    // value that is already there.
    r.timing = TimingOfLottery(lottery);
    if (f.periodMinutes > 0)
        r.timing.periodMinutes = f.periodMinutes;
    if (auto settle = cycle::MarkSeconds(f.settleMark))
        r.timing.settleSecond = *settle;
    if (auto bet = cycle::MarkSeconds(f.betMark))
        r.timing.betSecond = *bet;
    r.afterStop = afterStop;
    return {r, {}};
}

// Works on its own copy of the rules, so a failure leaves the caller's value as it was.
RulesOrError ApplySettingsText(Rules rules, TextView fileText)
{
    // Read as the window's load reads it: a shorter file sets what it has while the boxes after
    // its last line keep their texts.
    const std::vector<Text> lines = settings::SettingsFileLines(fileText);
    // The test is per line: a file of 14 lines replaces the stake sequence and keeps the digit
    // count, and one of 13 or fewer changes nothing.
    if (lines.size() > kStakeSequenceLine)
        rules.stakeSequence = SplitStakeSequence(lines[kStakeSequenceLine]);
    if (lines.size() > kDigitCountLine) {
        const auto digits = ToInt16(lines[kDigitCountLine]);
        if (!digits)
            return Fail(u"line 15 of the settings file (the digit count) holds no whole number");
        rules.digitCount = *digits;
    }
    return {rules, {}};
}

RulesOrError ApplySettingsFile(Rules rules, const std::filesystem::path& path)
{
    std::error_code error;
    // The size is checked before any byte is read, so an oversized file is never loaded into
    // memory. The error_code form reports a missing file through the result instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > settings::kMaxSettingsBytes)
        return Fail(u"the settings file cannot be read or is too large");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail state without end-of-file and the iterators then yield nothing;
    // without this test such a file would pass as an empty one and change no rule.
    if (!in && !in.eof())
        return Fail(u"the settings file cannot be read");
    // The window refuses a file that is no text too.
    const std::optional<Text> text = settings::SettingsFileText(bytes);
    if (!text)
        return Fail(u"the settings file is not text (a NUL byte or invalid UTF-8)");
    return ApplySettingsText(std::move(rules), *text);
}

LotteryTiming TimingOfLottery(int lottery)
{
    LotteryTiming timing;
    // The range is tested before the cast, since -1 as a size_t would be a huge index. Outside it
    // the struct's defaults are returned.
    if (lottery < 0 || lottery >= static_cast<int>(window::kLotteryCount))
        return timing;
    const window::LotteryRow& row = window::LotteryCatalogue()[static_cast<std::size_t>(lottery)];
    timing.periodMinutes = row.periodMinutes;
    // A mark that does not parse keeps the default second. The prepare second and the tick phase
    // are not taken from the row and keep their defaults too.
    timing.settleSecond = cycle::MarkSeconds(row.settleMark).value_or(timing.settleSecond);
    timing.betSecond = cycle::MarkSeconds(row.betMark).value_or(timing.betSecond);
    return timing;
}

std::vector<Text> SplitStakeSequence(TextView text)
{
    return stake::ParseStakeSequence(text).entries;
}

std::optional<Decimal> SequenceLowerLimit(const Rules& rules)
{
    const auto b = ToInt16(rules.baseMultiplier.toText());
    if (!b)
        return std::nullopt;
    const std::int16_t sum = stake::ParseStakeSequence(Join(rules.stakeSequence, u",")).sum;
    const auto lower = stake::DefaultLowerLimit(rules.unitDivisor, rules.digitCount, *b, sum);
    return lower ? std::optional(Decimal::FromInt(*lower)) : std::nullopt;
}

bool LowerLimitTypedOver(const Rules& rules)
{
    const std::optional<Decimal> own = SequenceLowerLimit(rules);
    return !own || own->compare(rules.lowerLimit) != 0;
}

} // namespace tessaly::backtest
