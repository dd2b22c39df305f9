#pragma once
// The twelve lotteries, compiled in. Choosing one applies its row to the window state.

#include "base/text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessaly::window {

class Form1;

struct LotteryRow
{
    TextView displayName;
    TextView feed;
    TextView settingsFile;
    std::int16_t periodMinutes;
    std::int16_t periodsPerDay;
    std::int16_t countdownShiftSeconds;
    TextView betMark;
    TextView planCopyMark;
    TextView drawFetchMark;
    TextView settleMark;
    /// The page path on the betting platform; empty for the row that has none.
    std::optional<TextView> pagePath;
};

inline constexpr std::size_t kLotteryCount = 12;

/// The rows by lottery index, which is also the position of the name in Combo2's list.
const std::array<LotteryRow, kLotteryCount>& LotteryCatalogue();

/// The index of the lottery whose feed is `feed` ("/HN60.json"); none for a feed not listed.
std::optional<std::size_t> LotteryIndexOfFeed(TextView feed);

/// Applies row `index` (0 .. 11) to the window state; any other index changes nothing.
/// The row without a page path leaves platformPageUrl as it was.
void SelectLottery(Form1& form, const Text& platformBaseUrl, std::int16_t index);

} // namespace tessaly::window
