#pragma once
// The settlement of one lottery's run: the bet's admission, the hit test, the booking and its
// money, the stake stage, the record line and the stop rules. Plain functions over a small run
// state and plain values; the window's cycle calls them with its controls' values and shows what
// they give, and the backtest engine holds one run state per seed and calls the very same ones.

#include "base/convert.h"
#include "base/text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tessaly::settlement {

// --- The bet's admission -------------------------------------------------------------------

/// The stop of an entry whose multiple (Text4 × Text5) is no whole number to type.
inline constexpr TextView kNoMultipleReason =
    u" 倍数框(投注倍数×单位)不是可输入的整数,未投注,已停止自动投注 ";
/// The stop of an entry whose bet text names no digit it could click on a number button 0-9.
inline constexpr TextView kNoDigitReason = u" 下注数字中没有可点击的号码(0-9),未投注,已停止自动投注 ";

enum class Admission
{
    Enter,      ///< the bet goes in
    NoStake,    ///< a zero stake: nothing is entered, no stop, the draw books without a bet
    NoMultiple, ///< no whole multiple of zero or more to type: the entry stops automatic mode
    NoDigit,    ///< no digit to click: the entry stops automatic mode
};

/// The multiple typed into the page's field, Text4 × Text5, when it is a whole number of zero or
/// more that the booking holds (32 bits). Typing the digits of "1.5" or "-6" would enter 15 or 6, another
/// stake than the boxes say: such a product, like an unreadable box, has none.
[[nodiscard]] std::optional<Decimal> TypableMultiple(const std::optional<Decimal>& stake,
                                                     const std::optional<Decimal>& unit);
/// Whether a bet at this stake (Text4) and unit multiplier (Text5), with `clickableDigits` digits
/// the page can be given, is entered. The reasons are asked in this order.
[[nodiscard]] Admission AdmitBet(const std::optional<Decimal>& stake, const std::optional<Decimal>& unit,
                                 std::size_t clickableDigits);
/// The stop line's text of a refused bet; empty for Enter and NoStake.
[[nodiscard]] TextView AdmissionStopReason(Admission admission);

// --- The hit test --------------------------------------------------------------------------

/// The digits '0' .. '9' that occur in a bet text, as bits 0 .. 9.
[[nodiscard]] std::uint32_t DigitMask(TextView betText);
/// A hit: the drawn digit is one of the bet's. A drawn character that is no digit never hits.
[[nodiscard]] inline bool Hits(std::uint32_t betMask, char16_t drawn)
{
    return drawn >= u'0' && drawn <= u'9' && (betMask & (1u << (drawn - u'0'))) != 0;
}

// --- The run state -------------------------------------------------------------------------

/// The 16-bit counters stop at 32767 instead of wrapping to a negative count.
inline constexpr std::int16_t kCounterMax = 32767;
inline void CountUp(std::int16_t& counter)
{
    if (counter < kCounterMax)
        ++counter;
}

/// One lottery's run as the settlement moves it.
struct RunState
{
    std::int16_t hitStreak = 0;
    std::int16_t missStreak = 0; ///< also the stake stage of the next bet
    std::int16_t hitTotal = 0;
    std::int16_t missTotal = 0;
    std::int16_t stakeMultiple = 0; ///< the stage's entry, Text4 at the next "0:15"
    std::int16_t winCount = 0;      ///< winning bets; never reset, stays at its top
    int winCountAtStart = 0;        ///< winCount when automatic mode was last started
    Decimal profit;
    Text missTrail; ///< Tgua: the drawn digits of the misses since the last hit
    bool running = true;
};

/// The draw counted: a hit adds to the hit streak and total and ends the miss streak, a miss
/// the other way.
inline void CountDraw(bool hit, std::int16_t& hitStreak, std::int16_t& missStreak, std::int16_t& hitTotal,
                      std::int16_t& missTotal)
{
    if (hit) {
        CountUp(hitTotal);
        CountUp(hitStreak);
        missStreak = 0;
    } else {
        CountUp(missTotal);
        CountUp(missStreak);
        hitStreak = 0;
    }
}
inline void CountDraw(RunState& run, bool hit)
{
    CountDraw(hit, run.hitStreak, run.missStreak, run.hitTotal, run.missTotal);
}

// --- The money -----------------------------------------------------------------------------

/// Whether the draw's bet counts (flag 1 or 0) and the multiple M = Text4 × Text5.
struct StakeFigures
{
    int flag = 0;
    std::int32_t multiple = 0;
};
/// The figures of a bet entered at `stake` (Text4) × `unit` (Text5); `placed` false, or a
/// product of zero, gives flag 0. Empty when M leaves the 32-bit range.
[[nodiscard]] std::optional<StakeFigures> StakeFiguresOf(const Decimal& stake, const Decimal& unit,
                                                         bool placed);

/// The price of one number in yuan, exact: 2 at 元, 0.2 at 角, 0.02 at 分, 0.002 at 厘; none
/// for a divisor outside the four units.
[[nodiscard]] std::optional<Decimal> NumberPrice(std::int16_t unitDivisor);

/// What a bet of `digits` numbers at multiple 1 costs when it misses and nets when it hits.
struct BetMoney
{
    std::optional<Decimal> cost;
    std::optional<Decimal> net;
};
/// A hit pays the prize of the one winning number (the prize at the unit, half the price of one
/// number times `prize`) and loses the price of all the numbers bet.
[[nodiscard]] BetMoney MoneyOf(std::int16_t unitDivisor, const Decimal& prize, std::int16_t digits);
/// The amount of the draw's bet: flag × M times the cost or the net; empty when it does not fit.
[[nodiscard]] inline std::optional<Decimal> AmountOf(const BetMoney& money, bool hit,
                                                     const StakeFigures& figures)
{
    const std::optional<Decimal>& unit = hit ? money.net : money.cost;
    if (!unit)
        return std::nullopt;
    return unit->times(Decimal::FromInt(static_cast<std::int64_t>(figures.flag) * figures.multiple));
}
/// The profit after the amount is booked (added for a hit, taken for a miss); empty on overflow.
[[nodiscard]] inline std::optional<Decimal> ProfitAfter(const Decimal& profit, bool hit,
                                                        const Decimal& amount)
{
    return hit ? profit.plus(amount) : profit.minus(amount);
}

// --- The stake stage -----------------------------------------------------------------------

/// The stage rule: the multiple of the next bet is entry `missStreak` of the sequence. None when
/// the stage lies past the last entry or its entry is no 16-bit number.
[[nodiscard]] std::optional<std::int16_t> StageMultiple(std::int16_t missStreak,
                                                        std::span<const Text> sequence);
/// True when the stage lies past the last entry: the last multiple is kept.
[[nodiscard]] inline bool StagePastTheEnd(std::int16_t missStreak, std::size_t entries)
{
    return missStreak >= 0 && static_cast<std::size_t>(missStreak) >= entries;
}
/// True at the one miss that takes the stage past the end (with no entry at all, at the first
/// miss), never at a hit: the run-out is said once per run-out.
[[nodiscard]] inline bool SequenceRunsOut(bool hit, std::int16_t missStreak, std::size_t entries)
{
    return !hit && missStreak >= 0 && static_cast<std::size_t>(missStreak) == (entries > 0 ? entries : 1);
}
/// The stop line of a stake-sequence entry that is no number ("1,2,,4"), after its number.
inline constexpr TextView kStageWithoutNumber = u"项不是数字,本期已记账,已停止自动投注,请检查倍投数列. ";
/// The line of a miss streak past the last entry of the stake sequence.
inline constexpr TextView kSequenceRunOut = u" 倍投数列已用完,按最后倍数继续投注. ";
/// The line of a stage whose entry is no number, naming the entry counted from 1.
[[nodiscard]] Text StageWithoutNumberLine(std::int16_t missStreak);

// --- The record line -----------------------------------------------------------------------

/// The draw a record line names, as its document has it: the issue (yyyymmdd-NNNN), the draw time
/// (HH:MM:SS) and the five digits.
struct DrawPieces
{
    TextView issue;
    TextView drawTime;
    TextView digits;
};
/// What the line of a bet the page got says of the page: checked when the entry saw the page take
/// it, unchecked when nobody looked (a bet entered without references, or put back after a
/// restart on the user's word).
inline constexpr TextView kPageChecked = u"checked";
inline constexpr TextView kPageUnchecked = u"unchecked";

/// "0756 12:36:00 40372 中01 0123 万 1 0001 0.0190": the period index, the draw time, the
/// digits, 中 or 挂 with the streak, the bet text on one line, the row, the flag, M and the amount;
/// then, for a bet entered on the page, `page` (kPageChecked or kPageUnchecked) after a blank.
[[nodiscard]] Text RecordLine(const DrawPieces& draw, bool hit, std::int16_t streak,
                              const StakeFigures& figures, double amount, TextView betText, TextView row,
                              TextView page = {});

// --- The stop rules ------------------------------------------------------------------------

inline constexpr TextView kStopUpperLimit = u" 达到上限已停止投注 ";
inline constexpr TextView kStopPlannedCount = u" 达到计划次数已停止自动投注,请重新开始.";
inline constexpr TextView kStopLowerLimit = u" 达到下限已停止投注 ";
inline constexpr TextView kTwoRepeatsStakeBack = u" 2连挂号,倍投退回. ";
inline constexpr TextView kStopThreeRepeats = u" 3连挂连号强停,不怕危险可继续,请重新开始. ";
inline constexpr TextView kStopTwoTwoPattern = u" 2-2连挂连号强停,不怕危险可继续,请重新开始. ";

/// The upper limit reached: the profit at or above it.
[[nodiscard]] inline bool ReachesUpperLimit(const Decimal& profit, const Decimal& upper)
{
    return profit.compare(upper) >= 0;
}
/// The lower limit reached: the profit at or below minus the limit (a loss, given positive).
[[nodiscard]] inline bool ReachesLowerLimit(const Decimal& profit, const Decimal& lower)
{
    const std::optional<Decimal> floor = Decimal().minus(lower);
    return floor && profit.compare(*floor) <= 0;
}
/// The winning bets still to go before the planned count stops the run (0 or less: reached),
/// in 32-bit arithmetic: the count may lie outside the 16-bit range.
[[nodiscard]] inline int WinsToGo(std::int16_t winCount, int winCountAtStart, std::int16_t planned)
{
    return static_cast<int>(planned) + winCountAtStart - winCount;
}
/// A winning bet counted, after the pump that may stop the run; winCount stays at its top.
inline void CountWin(std::int16_t& winCount)
{
    CountUp(winCount);
}

/// The repeats of the drawn digit during a losing streak (Check3), judged on the miss trail.
enum class SameNumber
{
    None,
    StakeBack,     ///< two misses on one digit: the stake goes back to the first stage, no stop
    ThreeRepeats,  ///< three misses on one digit: stop
    TwoTwoPattern, ///< four misses on two digits: stop
};
[[nodiscard]] inline SameNumber SameNumberRule(TextView missTrail)
{
    const std::size_t n = missTrail.size();
    std::array<bool, 10> seen{};
    std::size_t k = 0;
    for (char16_t c : missTrail) {
        if (c >= u'0' && c <= u'9' && !seen[static_cast<std::size_t>(c - u'0')]) {
            seen[static_cast<std::size_t>(c - u'0')] = true;
            ++k;
        }
    }
    if (n == 2 && k == 1)
        return SameNumber::StakeBack;
    if (n == 3 && k == 1)
        return SameNumber::ThreeRepeats;
    if (n == 4 && k == 2)
        return SameNumber::TwoTwoPattern;
    return SameNumber::None;
}
/// The stake back to the first stage: both streaks 0 and the first entry's multiple; false (the
/// streaks reset, the multiple kept) when the first entry is no number.
[[nodiscard]] bool StakeBack(std::int16_t& hitStreak, std::int16_t& missStreak, std::int16_t& stakeMultiple,
                             std::span<const Text> sequence);

} // namespace tessaly::settlement
