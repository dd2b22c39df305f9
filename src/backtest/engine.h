#pragma once
// The backtest engine: one lottery's rules replayed over its draws with a seed for the random
// pick, giving the ledger the program would have written (the same settlements, stake stages,
// stop rules and record lines), and many seeds at once on all cores.
//
// The replay is the program in automatic mode from the start button on: each period the draw
// is settled at settleMark, the next bet prepared at "0:15" and entered at betMark. The draws
// before `historyDraws` only fill the history the statistics count (the program's history box
// at the start); the first of the replayed draws settles the first bet. A settlement books the
// bet as it was clicked: its digits, its position and its multiple. A period whose draw the
// stored history lacks is replayed as the program meets a draw that never comes: without a bet
// of ours it holds nothing, with one it holds the bets until automatic mode stops.

#include "backtest/rules.h"
#include "base/convert.h"
#include "base/text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

namespace tessaly::backtest {

/// Why betting stopped (or, for the first, was sent back to the first stake).
enum class StopReason
{
    TwoRepeatsStakeBack, ///< two misses on one drawn digit: the stake goes back, no stop
    UpperLimit,
    PlannedCount,
    LowerLimit,
    ThreeRepeats,
    TwoTwoPattern,
    Count
};
inline constexpr std::size_t kStopReasonCount = static_cast<std::size_t>(StopReason::Count);

/// The pseudo-random generator of the pick, the deterministic platform's own: reseeded from the
/// clock before every drawn digit. The same seed and the same reseed moments give the digits
/// the program drew.
class PickRandom
{
public:
    explicit PickRandom(std::uint64_t seed) : state_(seed) {}
    void reseed(std::int64_t nowMs) { state_ ^= static_cast<std::uint64_t>(nowMs) + 0x9E3779B97F4A7C15ULL; }
    double next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

/// A point of the equity curve: the profit after the period of draw `draw` (index into the draws;
/// for a period the store lacks, the draw before it). A seed that ended has its last point at
/// its last booking.
struct EquityPoint
{
    std::size_t draw = 0;
    double profit = 0;
};

/// What one seed's replay gave.
struct SeedResult
{
    std::uint64_t seed = 0;
    Decimal finalProfit;
    /// The lowest profit reached (0 or below): the bankroll this seed needed.
    Decimal lowestProfit;
    /// The largest fall from a peak of the profit, and the draw at which it bottomed.
    Decimal maxDrawdown;
    Text maxDrawdownIssue;
    LocalDateTime maxDrawdownTime;
    std::int32_t longestMissStreak = 0;
    std::int32_t highestStage = 0; ///< the largest stake stage a bet was entered at (0 = the first)
    std::int32_t sequenceRunOuts = 0;
    /// Settlements that failed (a stage whose entry is no number, a bet of no numbers): in
    /// automatic mode betting stops there as at a stop rule, and the after-stop setting says
    /// what follows. A stage without a number fails after the bet was booked.
    std::int32_t settlementFailures = 0;
    std::array<std::int32_t, kStopReasonCount> stops{};
    std::int32_t betsPlaced = 0;
    std::int32_t hits = 0; ///< settled draws with a bet, hit
    std::int32_t misses = 0;
    /// True when the run ended (after a stop, with AfterStop::End) before the last draw.
    bool ended = false;
    std::vector<EquityPoint> equity;
    /// The records box's lines in the order they were written (newest last), when asked for.
    std::vector<Text> recordLines;
};

struct ReplayOptions
{
    /// One equity point every this many draws (and always at the last); 0: none.
    std::size_t equityEvery = 1;
    bool keepRecordLines = false;
};

/// Replays the rules over `draws` with `seed`. Deterministic: the same inputs give the same result.
[[nodiscard]] SeedResult ReplaySeed(const Rules& rules, std::span<const Draw> draws, std::size_t historyDraws,
                                    std::uint64_t seed, const ReplayOptions& options = {});

/// Called with the number of seeds done and the total, from whichever thread finished one
/// (never two calls at once). Keep it short.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

struct RunOptions
{
    ReplayOptions replay;
    /// Worker threads; 0: one per core. The results do not depend on it.
    unsigned threads = 0;
    Progress progress;
    /// A stop request ends the run early, the number sets' pass before the seeds included; the
    /// seeds not replayed are missing from the result (all of them when the pass was stopped).
    std::stop_token stop;
};

/// Replays every seed, in parallel; the results in the order of `seeds`.
[[nodiscard]] std::vector<SeedResult> ReplaySeeds(const Rules& rules, std::span<const Draw> draws,
                                                  std::size_t historyDraws,
                                                  std::span<const std::uint64_t> seeds,
                                                  const RunOptions& options = {});

/// The seeds first, first + 1, ... (count of them).
[[nodiscard]] std::vector<std::uint64_t> SeedRange(std::uint64_t first, std::size_t count);

/// The 5th, 25th, 50th, 75th and 95th percentiles (nearest rank on the sorted values).
struct Percentiles
{
    double p5 = 0, p25 = 0, p50 = 0, p75 = 0, p95 = 0;
};
[[nodiscard]] Percentiles PercentilesOf(std::vector<double> values);

/// Across the seeds of one run.
struct Summary
{
    std::size_t seeds = 0;
    Percentiles profit;
    Percentiles drawdown;
    /// Share (0 .. 1) of the seeds that hit the lower limit at least once.
    double stopLossShare = 0;
    /// The bankroll that 95 % of the seeds never went below: the 95th percentile of -lowestProfit.
    double bankrollFor95 = 0;
    double meanProfit = 0;
};
[[nodiscard]] Summary Summarise(std::span<const SeedResult> results);

/// A grid of rules: every stake sequence × digit count × refresh period, on top of the base rules.
/// Each row's stop-loss is the one the window sets by itself for the row's sequence and digit
/// count, as a single run of those rules has it, unless the base's was given by hand.
struct SweepGrid
{
    std::vector<Text> stakeSequences; ///< as typed in Tbts
    std::vector<std::int16_t> digitCounts;
    std::vector<std::int16_t> refreshPeriods;
    /// The base's lower limit was set by hand (Textxia given): every row keeps it.
    bool keepLowerLimit = false;
};

struct SweepRow
{
    Text stakeSequence;
    std::int16_t digitCount = 0;
    std::int16_t refreshPeriod = 0;
    Summary summary;
};

/// One row per grid point, sequences outermost, refresh periods innermost; the progress counts
/// seeds over the whole grid. Record lines are never kept in a sweep.
[[nodiscard]] std::vector<SweepRow> Sweep(const Rules& base, const SweepGrid& grid,
                                          std::span<const Draw> draws, std::size_t historyDraws,
                                          std::span<const std::uint64_t> seeds,
                                          const RunOptions& options = {});

} // namespace tessaly::backtest
