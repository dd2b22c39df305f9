#include "analysis/statistics.h"

#include "base/convert.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::analysis {

namespace {

// Columns of the five drawn digits in a trimmed history line ("0754 40372 4 0 3 7 2"),
// counted from 0: 万位 at 11, then every second character up to 个位 at 19.
constexpr std::size_t kFirstDigitColumn = 11;
constexpr TextView kDigitHeader = u"0,1,2,3,4,5,6,7,8,9";

TextView TrimBlanks(TextView line)
{
    const std::size_t first = line.find_first_not_of(u' ');
    if (first == TextView::npos)
        return {};
    return line.substr(first, line.find_last_not_of(u' ') - first + 1);
}

// The bet position's characters of the newest draws, one per history line long enough to hold
// it, newest first. Non-digits (an error text standing in for a draw) are taken as they are: they
// use up window places but count for no digit. Reading stops at the window: later characters
// would be cut anyway.
Text PositionDigits(TextView history, int position, std::int16_t window)
{
    const std::size_t column = kFirstDigitColumn + 2 * static_cast<std::size_t>(position);
    const std::size_t limit = window > 0 ? static_cast<std::size_t>(window) : kMaxHistoryLines;
    Text digits;
    if (history.empty())
        return digits;
    std::size_t start = 0;
    for (std::size_t line = 0; line < kMaxHistoryLines && digits.size() < limit; ++line) {
        const std::size_t end = history.find(kCrLf, start);
        const TextView trimmed =
            TrimBlanks(history.substr(start, end == TextView::npos ? TextView::npos : end - start));
        if (column < trimmed.size())
            digits.push_back(trimmed[column]);
        if (end == TextView::npos)
            break;
        start = end + kCrLf.size();
    }
    return digits;
}

Text JoinCounts(const std::array<std::int16_t, 10>& counts)
{
    Text out;
    for (std::size_t d = 0; d < counts.size(); ++d) {
        if (d > 0)
            out += u',';
        out += FormatInt(counts[d]);
    }
    return out;
}

} // namespace

void SortCountsDescending(std::array<std::int16_t, 10>& values)
{
    // The exchange sort of the ranking: bubbles the larger values to the front.
    const std::size_t n = values.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < n - i; ++j) {
            if (values[j] < values[j + 1])
                std::swap(values[j], values[j + 1]);
        }
    }
}

Text BuildRankingEntries(const window::Form1& form)
{
    // Every digit once per equal count in sortedCounts: tied digits repeat here, and SortUnique
    // collapses them afterwards.
    Text out;
    for (std::int16_t sorted : form.sortedCounts) {
        for (std::size_t digit = 0; digit < form.digitCounts.size(); ++digit) {
            if (sorted == form.digitCounts[digit]) {
                out += FormatInt(sorted);
                out += u'|';
                out += static_cast<char16_t>(u'0' + digit);
                out += u',';
            }
        }
    }
    return out;
}

std::vector<Text> SortUnique(std::vector<Text> items)
{
    // Text order on UTF-16 code units, a prefix first: "10|3" < "1|0" < "2|5", since '|' is
    // above every digit. The exchange sort of old gives the same order as any sort here,
    // because equal items cannot be told apart.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

void AnalyseHistory(window::App& app)
{
    window::Form1& f = app.form;

    const int position = f.Combo1.listIndex();
    if (position >= 0 && position <= 4)
        f.Rdandu.setText(PositionDigits(f.Ttj.text(), position, f.statWindow));
    // Without a position Rdandu keeps the digits of the last pass and they are counted again.

    const Text& digits = f.Rdandu.text();
    std::array<std::int16_t, 10> counts{};
    for (char16_t c : digits) {
        if (IsAsciiDigit(c))
            ++counts[static_cast<std::size_t>(c - u'0')];
    }
    f.digitCounts = counts;
    f.sortedCounts = counts;
    SortCountsDescending(f.sortedCounts);

    Text table(kDigitHeader);
    table += kCrLf;
    table += JoinCounts(f.digitCounts);
    table += kCrLf;
    table += JoinCounts(f.sortedCounts);
    f.Rshutong.setText(table);

    // The entries end with ",", so the split gives one empty piece, which sorts first; the
    // joined text then starts with the comma after it, which is dropped.
    const std::vector<Text> ranked = SortUnique(Split(BuildRankingEntries(f), u","));
    const Text joined = Join(ranked, u",");
    const Text ranking = Trim(TextView(joined).substr(std::min<std::size_t>(1, joined.size())));

    // The ranking is written once per pass and the panel refreshed once, with the final
    // ranking. When the ranking is the one already shown, the write changes nothing, so the
    // Change is raised here: the refresh must still run (the gates may open at a new fetch
    // count, and a mode switch needs the panel laid out anew).
    if (f.Rdaxiao.text() != ranking)
        f.Rdaxiao.setText(ranking);
    else if (f.Rdaxiao.onChange)
        f.Rdaxiao.onChange();
}

void RefreshStatistics(window::App& app)
{
    window::RichTextBox& history = app.form.Ttj;
    history.setText(Text(u" ") + history.text());
    history.setText(Trim(history.text()));
}

} // namespace tessaly::analysis
