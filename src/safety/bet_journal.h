#pragma once
// The bet journal: one line per bet entered, appended to a file of the user's state folder and
// on the disk before the bet button is clicked. It keeps one bet per issue across a crash and a
// restart inside the same period, and gives a restarted program the bet still to be settled.
//
// One file per issue date ("bets-20240315.txt"), so a check reads one day's lines only. A line:
// the date and time, the lottery's feed, the issue, the position (0 .. 4), the digits, the
// multiplier typed, "bet" or "dry", and the stake multiple of Text4 the multiplier came from,
// separated by tabs, ended by CR LF; then the unit multiplier (Text5), the money unit's divisor
// and the row's name, the rest of the terms the settlement books the bet at. A line of seven
// fields (written before the stake was kept) reads with an empty stake, one of eight without
// the further terms.
//
// When the settlement of a bet is done (booked, or given up at a failing step) a line goes into
// the day's file of settlements ("settled-20240315.txt"), right after the bet's ledger row: the
// date and time, the feed, the issue, "settled", the time of the bet's journal line (which bet
// of the issue it is) and "row" or "norow" (whether its ledger row was written). A line of four
// fields, of an older program, ends after "settled". A restarted program opens again the
// settlement of every bet with its terms and no such line.

#include "base/text.h"
#include "window/form1.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::safety {

struct JournalEntry
{
    Text time;
    Text lottery;
    Text issue;
    int position = 0;
    Text digits;
    Text multiplier;
    bool dry = false;
    Text stake;
    Text unit;
    std::int16_t unitDivisor = 0;
    Text row;
    /// The line held the further terms (unit, divisor, row): its program marks each settlement.
    bool withTerms = false;
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

/// The bet a journal line records, as its settlement books it (seen on the page: Unchecked).
window::Form1::ClickedBet ClickedBetOf(const JournalEntry& entry);

inline constexpr TextView kJournalHeldNote = u" 本期已在投注日志中,不再重复投注 ";

/// The journal file of an issue: by the issue's date part.
Text JournalFileName(TextView issue);
Text FormatJournalLine(const JournalEntry& entry);
/// None for a line that is not a journal line (a torn last line after a crash, say).
std::optional<JournalEntry> ParseJournalLine(TextView line);

/// The entries of the issue's day, in order; lines that do not parse are left out. None when
/// the day's file exists but cannot be read (or outgrew its cap): nothing is known then.
std::optional<std::vector<JournalEntry>> TryReadJournal(window::App& app, TextView issue);
/// The entries of the issue alone, from its day's file: the check before every bet. A file
/// without the issue's bytes is not read into lines. None when the file cannot be read.
std::optional<std::vector<JournalEntry>> TryReadJournalOf(window::App& app, TextView issue);
/// The same as TryReadJournal, with a file that cannot be read giving no entries.
std::vector<JournalEntry> ReadJournal(window::App& app, TextView issue);
/// True when the journal holds a bet (dry or not) of this lottery and issue.
bool JournalHolds(window::App& app, TextView lottery, TextView issue);
/// Appends the entry and returns only once it is on the disk; false when it could not be.
bool AppendJournal(window::App& app, const JournalEntry& entry);
/// The reason told when the journal cannot be written: the bet is not entered.
Text JournalFailureReason(window::App& app);
/// The reason told when the journal cannot be read: no bet is entered for the issue.
Text JournalUnreadableReason(window::App& app);

/// The file of the settled lines of an issue's day.
Text SettledFileName(TextView issue);
/// Appends the line that says the settlement of the lottery's bet on `issue` is done.
/// Appends the line that says the settlement of one bet on `issue` is done: the bet by its
/// journal line's time, and whether its ledger row was written.
bool AppendSettled(window::App& app, TextView lottery, TextView issue, TextView betTime, bool rowWritten);
/// Whether the day's settled lines hold one of the lottery's issue.
bool SettledLineHolds(window::App& app, TextView lottery, TextView issue);
/// The journal time of each bet whose settled line says its ledger row was written; none for a
/// line of the older kind, which says so without naming the bet.
std::vector<std::optional<Text>> SettledRowTimesOf(window::App& app, TextView lottery, TextView issue);

/// What the page showed of a bet after its bet button, kept beside the journal ("pages-20240315.txt"):
/// the date and time, the feed, the issue, the mark and the time of the bet's journal line. A bet
/// with a journal line and no mark was cut off between its line and the page's answer (a kill, a
/// crash): only a look at the page can tell whether it took it.
enum class PageMark : std::uint8_t
{
    Taken,     ///< the row went back to unselected: the page took the bet
    Sent,      ///< a page that keeps its row showed exactly the bet: sent, taken as far as is seen
    Unchecked, ///< entered without a look at the page
    NotTaken,  ///< the page did not show the bet taken (refused, covered, moved): nothing booked
};
/// "taken", "sent", "unchecked", "nottaken": the words of the file.
TextView PageMarkWord(PageMark mark);
/// The file of the page marks of an issue's day.
Text PageMarkFileName(TextView issue);
/// Appends the mark of the bet whose journal line has time `betTime`, and returns once it is on
/// the disk; false when it could not be.
bool AppendPageMark(window::App& app, TextView lottery, TextView issue, TextView betTime, PageMark mark);
/// The mark of that bet; none when it has none, or the file cannot be read. The last mark wins.
std::optional<PageMark> PageMarkOf(window::App& app, TextView lottery, TextView issue, TextView betTime);
/// What a mark says the entry saw: none for NotTaken, a bet the page never got.
std::optional<pagecheck::PageSeen> PageSeenOf(PageMark mark);

/// The bets of every lottery on the days of `issues` whose settlement is not done, oldest
/// issue first and in their order on an issue: each line with its terms and no settled line of
/// its time (a settled line of the older kind takes the issue's oldest bet).
/// A line without terms (an older program's, which marked no settlement) is none of them, nor a
/// dry bet beside a real one on its issue, nor a bet the page did not take (marked NotTaken):
/// nothing of it is booked, now or at any later start.
std::vector<JournalEntry> UnsettledBets(window::App& app, const std::vector<Text>& issues);

/// At start-up: when the newest bet of this lottery in the journal is of an issue still to be
/// settled (`unsettledIssues`, the running one and the one just drawn), puts back betPlaced,
/// betIssue, betDry, the bet digits and the stake multiple (Text4), and keeps the issue and the
/// position as Form1::restoredBet, so that the settlement of that issue books it as the page
/// holds it. A bet the page did not take (marked NotTaken, or among `notTaken`: resolved so at
/// this start) is passed over. True when it restored a bet.
bool RestoreFromJournal(window::App& app, const std::vector<Text>& unsettledIssues,
                        const std::vector<JournalEntry>& notTaken = {});

} // namespace tessaly::safety
