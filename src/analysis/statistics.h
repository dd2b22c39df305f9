#pragma once
// The statistics pass: counts of each digit at the bet position over the newest draws, and
// the ranking from cold to hot.

#include "base/text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::analysis {

/// Lines 0 .. 1500 of the history are read; the rest is ignored.
inline constexpr std::size_t kMaxHistoryLines = 1501;

/// Runs on every change of Ttj.
void AnalyseHistory(window::App& app);
/// The Click of Cshuahao: rewrites Ttj twice so the pass runs on the same history.
void RefreshStatistics(window::App& app);

/// Sorts in place, larger values first.
void SortCountsDescending(std::array<std::int16_t, 10>& values);
/// "count|digit," for every pair of sortedCounts and digitCounts with equal counts, larger
/// counts first; tied digits repeat.
[[nodiscard]] Text BuildRankingEntries(const window::Form1& form);
/// Sorted by text order on UTF-16 code units (so "10|3" stands before "2|5"), one of each run of
/// equal items kept.
[[nodiscard]] std::vector<Text> SortUnique(std::vector<Text> items);

void WireAnalysis(window::App& app);

} // namespace tessaly::analysis
