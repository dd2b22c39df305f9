#include "drawstore/issues.h"

#include "base/text.h"
#include "drawdata/issue_clock.h"

#include <charconv>
#include <cstdio>

namespace tessaly::drawstore {

namespace {

std::optional<int> Number(std::string_view text)
{
    int value = 0;
    if (text.empty())
        return std::nullopt;
    // std::from_chars would take a leading minus, so the digits are checked first and "-5" is
    // refused.
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A run of digits too long for an int, such as "99999999999", ends here with a range error.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool Exists(const Date& date)
{
    // The round trip through the day count refuses days the month lacks: 30 February comes back as
    // a different date.
    return date.year >= 1970 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           CivilFromDays(DaysFromCivil(date)) == date;
}

// Period `period` of `date`: drawn `period` periods after the date's midnight.
IssueSlot SlotOf(const Date& date, int period, const window::LotteryRow& lottery)
{
    // With periodMinutes 5, period 3 gives 3 * 5 * 60 = 900 seconds, so 00:15:00.
    return IssueSlot{
        ToUtf8(drawdata::IssueId(date, period)),
        AddSeconds(LocalDateTime{date, 0, 0, 0, 0}, std::int64_t{period} * lottery.periodMinutes * 60)};
}

} // namespace

std::optional<Date> ParseDate(std::string_view text)
{
    std::optional<int> y, m, d;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        y = Number(text.substr(0, 4));
        m = Number(text.substr(5, 2));
        d = Number(text.substr(8, 2));
    } else if (text.size() == 8) {
        y = Number(text.substr(0, 4));
        m = Number(text.substr(4, 2));
        d = Number(text.substr(6, 2));
    }
    // Text of neither shape leaves the three values empty and is refused here too.
    if (!y || !m || !d)
        return std::nullopt;
    const Date date{*y, *m, *d};
    return Exists(date) ? std::optional<Date>(date) : std::nullopt;
}

namespace {

// The date and period of yyyymmdd-NNNN, when the date exists and the lottery draws that period.
std::optional<std::pair<Date, int>> IssueParts(std::string_view text, const window::LotteryRow& lottery)
{
    if (text.size() != 13 || text[8] != '-')
        return std::nullopt;
    const std::optional<Date> date = ParseDate(text.substr(0, 8));
    const std::optional<int> period = Number(text.substr(9, 4));
    if (!date || !period || *period < 1 || *period > lottery.periodsPerDay)
        return std::nullopt;
    return std::pair(*date, *period);
}

} // namespace

std::optional<IssueSlot> ParseIssue(std::string_view text, const window::LotteryRow& lottery)
{
    const auto parts = IssueParts(text, lottery);
    return parts ? std::optional(SlotOf(parts->first, parts->second, lottery)) : std::nullopt;
}

bool IsIssueOf(std::string_view text, const window::LotteryRow& lottery)
{
    return IssueParts(text, lottery).has_value();
}

std::vector<IssueSlot> IssuesBetween(const Date& from, const Date& to, const window::LotteryRow& lottery)
{
    std::vector<IssueSlot> slots;
    // Counting in days carries over month and year ends; a `from` after `to` gives an empty list.
    for (std::int64_t day = DaysFromCivil(from); day <= DaysFromCivil(to); ++day) {
        const Date date = CivilFromDays(day);
        for (int period = 1; period <= lottery.periodsPerDay; ++period)
            slots.push_back(SlotOf(date, period, lottery));
    }
    return slots;
}

std::string FormatStoreTime(const LocalDateTime& time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.date.year, time.date.month,
                  time.date.day, time.hour, time.minute, time.second);
    return text;
}

std::optional<std::size_t> FindLottery(std::string_view name)
{
    const auto& catalogue = window::LotteryCatalogue();
    // Digits that fit an int are settled as an index, so "99" beyond the catalogue never falls
    // through to the names.
    if (const std::optional<int> index = Number(name)) {
        if (*index >= 0 && static_cast<std::size_t>(*index) < catalogue.size())
            return static_cast<std::size_t>(*index);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const std::string feed = ToUtf8(catalogue[i].feed); // "/HN60.json"
        // For "/HN60.json" this takes 10 - 1 - 5 = 4 characters from position 1: "HN60".
        const std::string bare = feed.substr(1, feed.size() - 1 - std::string_view(".json").size());
        if (name == feed || name == bare || name == ToUtf8(catalogue[i].displayName))
            return i;
    }
    return std::nullopt;
}

} // namespace tessaly::drawstore
