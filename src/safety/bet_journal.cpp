#include "safety/bet_journal.h"

#include "base/convert.h"
#include "stake/ledger.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <algorithm>
#include <iterator>

namespace tessaly::safety {
namespace {

// A day of a one-minute lottery is 1440 lines of well under 200 bytes.
constexpr std::size_t kMaxJournalBytes = 4 * 1024 * 1024;

/// A field never holds a tab or a line break: they would split the line.
Text Field(TextView text)
{
    Text out(text);
    std::replace_if(
        out.begin(), out.end(), [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }, u' ');
    return out;
}

} // namespace

window::Form1::ClickedBet ClickedBetOf(const JournalEntry& e)
{
    window::Form1::ClickedBet bet;
    bet.digits = e.digits;
    bet.position = e.position;
    bet.row = e.row;
    bet.stake = e.stake;
    bet.unit = e.unit;
    bet.digitCount = static_cast<std::int16_t>(KeepDigits(e.digits).size());
    bet.unitDivisor = e.unitDivisor;
    bet.unitCaption = stake::UnitCaptionOf(e.unitDivisor);
    bet.dry = e.dry;
    bet.journalTime = e.time;
    return bet;
}

Text JournalFileName(TextView issue)
{
    Text day;
    for (char16_t c : issue.substr(0, std::min<std::size_t>(issue.size(), 8))) {
        if (c >= u'0' && c <= u'9')
            day += c;
    }
    return u"bets-" + (day.empty() ? Text(u"undated") : day) + u".txt";
}

Text FormatJournalLine(const JournalEntry& e)
{
    return Field(e.time) + u"\t" + Field(e.lottery) + u"\t" + Field(e.issue) + u"\t" + FormatInt(e.position) +
           u"\t" + Field(e.digits) + u"\t" + Field(e.multiplier) + u"\t" + (e.dry ? u"dry" : u"bet") + u"\t" +
           Field(e.stake) + u"\t" + Field(e.unit) + u"\t" + FormatInt(e.unitDivisor) + u"\t" + Field(e.row) +
           u"\r\n";
}

std::optional<JournalEntry> ParseJournalLine(TextView line)
{
    std::vector<Text> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(u'\t', start);
        fields.emplace_back(line.substr(start, tab == TextView::npos ? TextView::npos : tab - start));
        if (tab == TextView::npos)
            break;
        start = tab + 1;
    }
    if ((fields.size() != 7 && fields.size() != 8 && fields.size() != 11) || fields[2].empty() ||
        (fields[6] != u"bet" && fields[6] != u"dry"))
        return std::nullopt;
    const auto position = ToInt16(fields[3]);
    if (!position || *position < 0 || *position > 4 || fields[3].size() != 1)
        return std::nullopt;
    JournalEntry entry;
    entry.time = fields[0];
    entry.lottery = fields[1];
    entry.issue = fields[2];
    entry.position = *position;
    entry.digits = fields[4];
    entry.multiplier = fields[5];
    entry.dry = fields[6] == u"dry";
    entry.stake = fields.size() >= 8 ? fields[7] : Text();
    if (fields.size() == 11) {
        const auto divisor = ToInt16(fields[9]);
        if (!divisor)
            return std::nullopt;
        entry.unit = fields[8];
        entry.unitDivisor = *divisor;
        entry.row = fields[10];
        entry.withTerms = true;
    }
    return entry;
}

std::vector<JournalEntry> ReadJournal(window::App& app, TextView issue)
{
    return TryReadJournal(app, issue).value_or(std::vector<JournalEntry>{});
}

namespace {

/// The journal lines of the file's text, in order; lines that do not parse are left out.
std::vector<JournalEntry> ParseJournal(const std::string& bytes)
{
    std::vector<JournalEntry> entries;
    const Text text = FromUtf8(bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        // A line without its CR LF was torn by a crash in the middle of the write; the bet
        // button is clicked only after a whole line is on the disk, so it entered nothing.
        if (end == Text::npos)
            break;
        if (auto entry = ParseJournalLine(TextView(text).substr(start, end - start)))
            entries.push_back(std::move(*entry));
        start = end + 2;
    }
    return entries;
}

/// The bytes of the issue's day file: empty when there is none, none when it exists but cannot
/// be read (or outgrew its cap).
std::optional<std::string> ReadDay(window::App& app, TextView issue)
{
    const Text name = JournalFileName(issue);
    auto bytes = app.os.state.read(name, kMaxJournalBytes);
    if (!bytes && !app.os.state.exists(name))
        return std::string();
    return bytes;
}

} // namespace

std::optional<std::vector<JournalEntry>> TryReadJournal(window::App& app, TextView issue)
{
    const std::optional<std::string> bytes = ReadDay(app, issue);
    if (!bytes)
        return std::nullopt;
    return ParseJournal(*bytes);
}

std::optional<std::vector<JournalEntry>> TryReadJournalOf(window::App& app, TextView issue)
{
    const std::optional<std::string> bytes = ReadDay(app, issue);
    if (!bytes)
        return std::nullopt;
    // The day's file grows to a line per period, and a line of the issue holds it between tabs:
    // a file without those bytes holds no bet on it.
    std::string field = "\t";
    field += ToUtf8(Text(issue));
    field += '\t';
    if (bytes->find(field) == std::string::npos)
        return std::vector<JournalEntry>{};
    std::vector<JournalEntry> entries = ParseJournal(*bytes);
    std::erase_if(entries, [&](const JournalEntry& e) { return e.issue != issue; });
    return entries;
}

bool JournalHolds(window::App& app, TextView lottery, TextView issue)
{
    const auto entries = TryReadJournalOf(app, issue).value_or(std::vector<JournalEntry>{});
    return std::any_of(entries.begin(), entries.end(),
                       [&](const JournalEntry& e) { return e.lottery == lottery; });
}

bool AppendJournal(window::App& app, const JournalEntry& entry)
{
    const Text name = JournalFileName(entry.issue);
    // A torn line left by a crash would glue itself to this one: start on a fresh line.
    std::string bytes = ToUtf8(FormatJournalLine(entry));
    const auto old = app.os.state.read(name, kMaxJournalBytes);
    // A day's file that cannot be read (or outgrew its cap) may hold this issue already, and a
    // line appended to it could not be read back: no bet goes in on it.
    if (!old && app.os.state.exists(name))
        return false;
    if (old && !old->empty() && old->back() != '\n')
        bytes = "\r\n" + bytes;
    return app.os.state.appendDurably(name, bytes);
}

Text JournalFailureReason(window::App& app)
{
    const Text where = app.os.state.location();
    return u" 投注日志无法写入" + (where.empty() ? Text() : u"(" + where + u")") + u",未投注,已停止自动投注 ";
}

Text JournalUnreadableReason(window::App& app)
{
    const Text where = app.os.state.location();
    return u" 投注日志无法读取" + (where.empty() ? Text() : u"(" + where + u")") + u",未投注,已停止自动投注 ";
}

Text SettledFileName(TextView issue)
{
    return u"settled-" + JournalFileName(issue).substr(5);
}

bool AppendSettled(window::App& app, TextView lottery, TextView issue, TextView betTime, bool rowWritten)
{
    // A file of its own: the bet entry reads the day's bets before every bet, and the settled
    // lines would double what it reads. Nothing reads this one but a start-up, so it is not
    // read for the append either; the line starts on a line of its own whatever the file ends
    // with (a torn line of a crash), and the blank line this leaves after a whole one is none.
    const Text line = FormatDateTime(app.os.clock.now()) + u"\t" + Field(lottery) + u"\t" + Field(issue) +
                      u"\tsettled\t" + Field(betTime) + (rowWritten ? u"\trow\r\n" : u"\tnorow\r\n");
    return app.os.state.appendDurably(SettledFileName(issue), "\r\n" + ToUtf8(line));
}

namespace {

/// The settled lines of the issue's day, split into their fields: four of an older program's,
/// six of this one's.
std::vector<std::vector<Text>> SettledLinesOfDay(window::App& app, TextView issue)
{
    std::vector<std::vector<Text>> lines;
    const Text text = FromUtf8(app.os.state.read(SettledFileName(issue), kMaxJournalBytes).value_or(""));
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == Text::npos)
            break;
        std::vector<Text> fields = Split(TextView(text).substr(start, end - start), u"\t");
        start = end + 2;
        if ((fields.size() == 4 || fields.size() == 6) && fields[3] == u"settled")
            lines.push_back(std::move(fields));
    }
    return lines;
}

/// Those of the lottery's issue.
std::vector<std::vector<Text>> SettledLines(window::App& app, TextView lottery, TextView issue)
{
    std::vector<std::vector<Text>> lines = SettledLinesOfDay(app, issue);
    std::erase_if(
        lines, [&](const std::vector<Text>& fields) { return fields[1] != lottery || fields[2] != issue; });
    return lines;
}

} // namespace

bool SettledLineHolds(window::App& app, TextView lottery, TextView issue)
{
    return !SettledLines(app, lottery, issue).empty();
}

std::vector<std::optional<Text>> SettledRowTimesOf(window::App& app, TextView lottery, TextView issue)
{
    std::vector<std::optional<Text>> times;
    for (const std::vector<Text>& fields : SettledLines(app, lottery, issue)) {
        if (fields.size() == 4)
            times.emplace_back(std::nullopt);
        else if (fields[5] == u"row")
            times.emplace_back(fields[4]);
    }
    return times;
}

TextView PageMarkWord(PageMark mark)
{
    switch (mark) {
    case PageMark::Taken:
        return u"taken";
    case PageMark::Sent:
        return u"sent";
    case PageMark::Unchecked:
        return u"unchecked";
    case PageMark::NotTaken:
        break;
    }
    return u"nottaken";
}

Text PageMarkFileName(TextView issue)
{
    return u"pages-" + JournalFileName(issue).substr(5);
}

bool AppendPageMark(window::App& app, TextView lottery, TextView issue, TextView betTime, PageMark mark)
{
    // As the settled lines: a line of its own whatever the file ends with.
    const Text line = FormatDateTime(app.os.clock.now()) + u"\t" + Field(lottery) + u"\t" + Field(issue) +
                      u"\t" + Text(PageMarkWord(mark)) + u"\t" + Field(betTime) + u"\r\n";
    return app.os.state.appendDurably(PageMarkFileName(issue), "\r\n" + ToUtf8(line));
}

namespace {

struct MarkLine
{
    Text lottery;
    Text issue;
    Text betTime;
    PageMark mark;
};

/// The page marks of the issue's day, in their order; none when the file cannot be read.
std::vector<MarkLine> PageMarksOfDay(window::App& app, TextView issue)
{
    std::vector<MarkLine> marks;
    const std::optional<std::string> bytes = app.os.state.read(PageMarkFileName(issue), kMaxJournalBytes);
    if (!bytes)
        return marks;
    const Text text = FromUtf8(*bytes);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == Text::npos)
            break;
        const std::vector<Text> fields = Split(TextView(text).substr(start, end - start), u"\t");
        start = end + 2;
        if (fields.size() != 5)
            continue;
        for (const PageMark mark :
             {PageMark::Taken, PageMark::Sent, PageMark::Unchecked, PageMark::NotTaken}) {
            if (fields[3] == PageMarkWord(mark))
                marks.push_back({fields[1], fields[2], fields[4], mark});
        }
    }
    return marks;
}

/// The last mark of the bet among `marks`.
std::optional<PageMark> MarkIn(const std::vector<MarkLine>& marks, TextView lottery, TextView issue,
                               TextView betTime)
{
    std::optional<PageMark> found;
    for (const MarkLine& line : marks) {
        if (line.lottery == Field(lottery) && line.issue == Field(issue) && line.betTime == Field(betTime))
            found = line.mark;
    }
    return found;
}

} // namespace

std::optional<PageMark> PageMarkOf(window::App& app, TextView lottery, TextView issue, TextView betTime)
{
    return MarkIn(PageMarksOfDay(app, issue), lottery, issue, betTime);
}

std::optional<pagecheck::PageSeen> PageSeenOf(PageMark mark)
{
    switch (mark) {
    case PageMark::Taken:
        return pagecheck::PageSeen::Taken;
    case PageMark::Sent:
        return pagecheck::PageSeen::Sent;
    case PageMark::Unchecked:
        return pagecheck::PageSeen::Unchecked;
    case PageMark::NotTaken:
        break;
    }
    return std::nullopt;
}

std::vector<JournalEntry> UnsettledBets(window::App& app, const std::vector<Text>& issues)
{
    std::vector<JournalEntry> open;
    std::vector<Text> days;
    for (const Text& issue : issues) {
        const Text name = JournalFileName(issue);
        if (std::find(days.begin(), days.end(), name) != days.end())
            continue;
        days.push_back(name);
        const std::optional<std::string> bytes = ReadDay(app, issue);
        if (!bytes)
            continue;
        // The day's bets, then the day's settled lines.
        std::vector<JournalEntry> day = ParseJournal(*bytes);
        std::erase_if(day, [](const JournalEntry& e) { return !e.withTerms; });
        // A dry bet beside a real one on its issue is booked by nobody, as the settlement does.
        const auto realBeside = [&day](const JournalEntry& dry) {
            return dry.dry && std::any_of(day.begin(), day.end(), [&dry](const JournalEntry& e) {
                       return !e.dry && e.lottery == dry.lottery && e.issue == dry.issue;
                   });
        };
        std::copy_if(day.begin(), day.end(), std::back_inserter(open),
                     [&](const JournalEntry& e) { return !realBeside(e); });
        // A settled line takes its bet off the list: the one of its journal time, or, a line of
        // the older kind, the oldest open bet of its lottery and issue.
        for (const std::vector<Text>& fields : SettledLinesOfDay(app, issue)) {
            const auto bet = std::find_if(open.begin(), open.end(), [&](const JournalEntry& e) {
                return e.lottery == fields[1] && e.issue == fields[2] &&
                       (fields.size() == 4 || Field(e.time) == fields[4]);
            });
            if (bet != open.end())
                open.erase(bet);
        }
        // The page's answer to each bet of the day: one it did not take is nobody's to book.
        const std::vector<MarkLine> marks = PageMarksOfDay(app, issue);
        std::erase_if(open, [&](const JournalEntry& e) {
            return JournalFileName(e.issue) == name &&
                   MarkIn(marks, e.lottery, e.issue, e.time) == PageMark::NotTaken;
        });
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.issue < b.issue; });
    return open;
}

bool RestoreFromJournal(window::App& app, const std::vector<Text>& unsettledIssues,
                        const std::vector<JournalEntry>& notTaken)
{
    window::Form1& f = app.form;
    std::optional<JournalEntry> newest;
    std::vector<Text> days;
    for (const Text& issue : unsettledIssues) {
        const Text day = JournalFileName(issue);
        if (std::find(days.begin(), days.end(), day) != days.end())
            continue;
        days.push_back(day);
        auto entries = TryReadJournal(app, issue);
        if (!entries) {
            // The user must know that a bet the page may hold is not put back.
            stake::WriteRecordLine(f, u" 投注日志无法读取(" + app.os.state.location() +
                                          u"),未结算的投注无法恢复 ");
            continue;
        }
        // A bet the page did not take stands on no issue: the window books it nowhere.
        const std::vector<MarkLine> marks = PageMarksOfDay(app, issue);
        const auto taken = [&](const JournalEntry& e) {
            return MarkIn(marks, e.lottery, e.issue, e.time) != PageMark::NotTaken &&
                   std::none_of(notTaken.begin(), notTaken.end(), [&](const JournalEntry& n) {
                       return n.lottery == e.lottery && n.issue == e.issue && n.time == e.time;
                   });
        };
        for (JournalEntry& e : *entries) {
            if (e.lottery == f.feedName &&
                std::find(unsettledIssues.begin(), unsettledIssues.end(), e.issue) != unsettledIssues.end() &&
                taken(e))
                newest = std::move(e);
        }
    }
    if (!newest)
        return false;
    f.betPlaced = true;
    f.betIssue = newest->issue;
    f.betDry = newest->dry;
    f.Text1.setText(newest->digits);
    // The stake the page got: the one typed, or the multiplier itself when the line is older
    // and the unit box holds 1.
    if (!newest->stake.empty())
        f.Text4.setText(newest->stake);
    else if (const auto unit = Decimal::Parse(f.Text5.text()); unit && unit->toText() == u"1")
        f.Text4.setText(newest->multiplier);
    f.restoredBet = window::Form1::RestoredBet{newest->issue, newest->position};
    return true;
}

} // namespace tessaly::safety
