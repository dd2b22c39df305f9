#pragma once
// The statistics pass: counts of each digit at the bet position over the newest draws, and
// the ranking from cold to hot.

#include "base/text.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::analysis {

/// Runs on every change of Ttj.
void AnalyseHistory(window::App& app);
/// The Click of Cshuahao: rewrites Ttj twice so the pass runs on the same history.
void RefreshStatistics(window::App& app);

void SortCountsDescending(std::array<std::int16_t, 10>& values);
std::vector<Text> SortUnique(std::vector<Text> items);

void WireAnalysis(window::App& app);

} // namespace tessaly::analysis
