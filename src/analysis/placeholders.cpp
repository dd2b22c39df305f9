// Placeholders so the program links while the analysis rules are being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "analysis/dynamic_position.h"
#include "analysis/kill_panel.h"
#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "window/app.h"

namespace tessaly::analysis {
void AnalyseHistory(window::App&) {}
void RefreshStatistics(window::App&) {}
void SortCountsDescending(std::array<std::int16_t, 10>&) {}
std::vector<Text> SortUnique(std::vector<Text> items)
{
    return items;
}
void WireAnalysis(window::App&) {}
void Rdaxiao_Change(window::App&) {}
Text PickBetDigits(window::App&, std::int16_t)
{
    return {};
}
Text SortDigits(TextView digits)
{
    return Text(digits);
}
Text DistinctDigits(TextView digits)
{
    return Text(digits);
}
void HighlightText(window::App&, window::RichTextBox&, TextView, window::Rgb, bool) {}
void InitSlotColours(window::Form1&) {}
void Lb_Click(window::App&, int) {}
void TrackKillRank(window::App&) {}
Text MissingDigits(const window::Form1&)
{
    return {};
}
void UpdateDynamicDigit(window::App&) {}
void ExcludeDynamicDigit(window::App&) {}
void RestoreDynamicDigit(window::App&) {}
Text ComplementDigits(TextView)
{
    return {};
}
} // namespace tessaly::analysis
