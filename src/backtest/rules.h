#pragma once
// What a backtest replays: the draws of one lottery, oldest first, and the rules of one
// lottery's settings as the user set them in the window (the settings file's lines and the
// window's own boxes), converted once, up front, into plain values.

#include "base/convert.h"
#include "base/datetime.h"
#include "base/text.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tessaly::window {
class Form1;
}

namespace tessaly::backtest {

/// One draw: its issue ("20240315-0756"), the moment it was drawn (the end of its period),
/// and its five digits, index 0 the first (万位) to 4 the last (个位), each '0' .. '9'.
struct Draw
{
    Text issue;
    LocalDateTime drawTime;
    std::array<char16_t, 5> digits{};
};

/// What happens after a stop rule has stopped betting.
struct AfterStop
{
    enum class Kind
    {
        End,     ///< the run ends; the remaining draws are not replayed
        Restart, ///< betting restarts (as a click on the start button) after `waitPeriods` periods
    };
    Kind kind = Kind::End;
    /// Periods settled without a bet before the restart (0: the next period is bet again); a
    /// period whose draw the store lacks counts as one.
    int waitPeriods = 0;
};

/// The lottery's period and the marks within it, from its catalogue row.
struct LotteryTiming
{
    int periodMinutes = 1;
    int settleSecond = 11;  ///< settleMark, seconds after the draw
    int prepareSecond = 15; ///< the "0:15" mark: stake multiple and new digits
    int betSecond = 35;     ///< betMark
    /// The millisecond within the second at which the cycle's ticks come (the pick's reseed
    /// reads the clock, so a replay equal to the program's needs the program's tick phase).
    int tickPhaseMs = 0;
};

/// The rules of one replay. Every value is what the program reads from its box at the moment
/// of use, converted as the program converts it.
struct Rules
{
    // --- From the settings file ---------------------------------------------------------
    /// The stake sequence (Tbts), its entries as typed: an entry that is no 16-bit number is
    /// kept and is a stage without a stake.
    std::vector<Text> stakeSequence;
    /// Digits bet per draw (Text6).
    std::int16_t digitCount = 5;

    // --- From the window ------------------------------------------------------------------
    std::int16_t unitDivisor = 1000;              ///< 1000 厘, 100 分, 10 角, 1 元
    Decimal baseMultiplier = Decimal::FromInt(1); ///< Text5
    Decimal prize;                                ///< Tjiangjin, the prize of one number at 元
    std::int16_t refreshPeriod = 7;               ///< Tyczq as the "0:15" mark reads it
    Decimal upperLimit = Decimal::FromInt(10);    ///< Textshang
    Decimal lowerLimit = Decimal::FromInt(15);    ///< Textxia (a loss, positive)
    std::int16_t plannedWins = 30;                ///< Txtcishu
    bool sameNumberStops = true;                  ///< Check3
    Text missTrail;                               ///< Tgua at the start
    std::array<bool, 10> slotActive{true, true, true, true, true, true, true, true, true, true};
    bool machineSelect = false;   ///< Check2: the slots are ranks cold to hot, not digits
    int position = 0;             ///< Combo1, 0 万位 .. 4 个位
    bool dynamicOn = false;       ///< Check4
    int dynamicOption = -1;       ///< the selected Option1 (0 个位 .. 4 万位), -1 none
    std::int16_t statWindow = 30; ///< Tjiange: draws counted, 0 = all (at most 1501)
    /// Txuanhaojiange and Tbuju, the number-set refresh gates; empty = the gate is open.
    std::optional<std::int16_t> refreshInterval = 20;
    std::optional<std::int16_t> positionGap = 1;
    Text numberSet = u"0123456789"; ///< Texshu at the start

    // --- The window's state at the start, which the analysis carries from draw to draw ---
    std::int16_t fetchCount = 0; ///< draws fetched so far (the refresh gate counts them)
    Text killRank;               ///< " 3": the tracked kill rank, empty before the first
    Text trackedKillDigit;       ///< the first character of Label29: the tracked killed digit
    Text dynamicShown;           ///< Label31: the dynamic digit shown, empty when none

    LotteryTiming timing;
    AfterStop afterStop;
};

/// A rules value, or the reason it could not be built (a box that holds no number).
struct RulesOrError
{
    std::optional<Rules> rules;
    Text error;
};

/// The rules as the user set them in the window: its boxes, the kill panel, the modes and the
/// selected lottery's timing. `afterStop` is the backtest's own setting.
[[nodiscard]] RulesOrError RulesFromForm(const window::Form1& form, AfterStop afterStop = {});

/// Puts the settings file's lines (19, CR LF; the stake sequence is line 14, the digit count
/// line 15) into `rules`; the error names what is missing.
[[nodiscard]] RulesOrError ApplySettingsText(Rules rules, TextView fileText);
/// The same from a file (UTF-8, at most 64 KiB); an error when it cannot be read.
[[nodiscard]] RulesOrError ApplySettingsFile(Rules rules, const std::filesystem::path& path);

/// The timing of catalogue row `lottery` (0 .. 11); the one-minute timing for any other.
[[nodiscard]] LotteryTiming TimingOfLottery(int lottery);

/// Splits a stake sequence text at every "," as the program does.
[[nodiscard]] std::vector<Text> SplitStakeSequence(TextView text);

/// The stop-loss the window sets by itself when these rules' sequence is loaded (just above the
/// cost of the whole sequence); none where the window would leave its box as it is.
[[nodiscard]] std::optional<Decimal> SequenceLowerLimit(const Rules& rules);

/// True when the rules' stop-loss is not the one the window sets by itself for their sequence:
/// the user typed it over, and a sweep keeps it in every row.
[[nodiscard]] bool LowerLimitTypedOver(const Rules& rules);

} // namespace tessaly::backtest
