#pragma once
// The ledger as a file: every settlement that books appends one row to a CSV file per lottery
// and day in the user's data folder (ledger/<feed>-<yyyymmdd>.csv), UTF-8 with a header line.
// The row carries what the record line of the draw shows, field by field, plus the lottery,
// the digit count, the unit and the profit after the draw. A row is appended and flushed at
// once; a torn last line left by a crash is cut off before the next row goes in.
//
// The last field says what the page showed of the bet: "checked" (the entry saw the page take
// it), "unchecked" (nobody looked), empty for a draw without a bet and for a dry run's bet. A
// file of an older program has no such field: its header and rows read as ever, and the first
// row of this program written into it brings the file to the header with the field, the old
// rows with it empty.

#include "base/datetime.h"
#include "base/text.h"
#include "stake/stake_sequence.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::stake {

/// The header line of every ledger file, without its line end.
inline constexpr std::string_view kLedgerHeader =
    "lottery,issue,draw_time,drawn_digits,position,digits_bet,digit_count,multiplier,unit,amount,"
    "profit_after,hit_or_miss,dry,pending_then_settled,page";
/// The header of an older program's files, whose rows end after pending_then_settled.
inline constexpr std::string_view kLedgerHeaderWithoutPage =
    "lottery,issue,draw_time,drawn_digits,position,digits_bet,digit_count,multiplier,unit,amount,"
    "profit_after,hit_or_miss,dry,pending_then_settled";

/// One settled draw as the ledger file keeps it, every field as text.
struct LedgerRow
{
    Text lottery;            // the lottery's name (Frame1's caption)
    Text issue;              // yyyymmdd-NNNN
    Text drawTime;           // HH:MM:SS
    Text drawnDigits;        // the five digits
    Text position;           // 万, 千, 百, 十 or 个
    Text digitsBet;          // the digits of the bet text, nothing else
    Text digitCount;         // how many digits were bet
    Text multiplier;         // the multiple M with at least four digits
    Text unit;               // 元, 角, 分 or 厘
    Text amount;             // the net win of a hit or the cost of a miss, "0.0000"
    Text profitAfter;        // the running profit after this draw, "0.0000"
    Text hitOrMiss;          // 中 or 挂 with the streak, as in the record line ("中01")
    Text dry;                // 1 for the dry run's bet (entered nowhere), else 0
    Text pendingThenSettled; // 1 for a draw first booked as pending and settled later, else 0
    Text page;               // checked, unchecked, or empty (no bet, or a dry run's)
};

/// Whether this settlement closes a draw that was first booked as pending: one that stayed open
/// past its mark and books late.
bool SettlementWasPending(const window::Form1& form);

/// The row of the draw just booked, from the same pieces as its record line: the issue, the draw
/// time and the digits of the booked draw's own document.
LedgerRow BuildLedgerRow(const window::Form1& form, const settlement::DrawPieces& draw, bool hit,
                         const StakeFigures& figures, double amount, std::int16_t digitCount);

/// The row as one CSV line ended by CR LF, fields quoted where they must be.
std::string FormatLedgerRow(const LedgerRow& row);

/// The file name of a lottery's day: "<feed>-<yyyymmdd>.csv" from feedName ("/HN60.json").
Text LedgerFileName(TextView feedName, const Date& day);
/// The folder of the ledger files; empty when the platform has no data folder.
Text LedgerDir(window::App& app);
/// The day a row belongs to: the date of its issue, or today when the issue is unknown.
Date LedgerDayOf(window::App& app, const LedgerRow& row);

/// Appends the row to its day's file: a missing or empty file gets the header first, and a last
/// line without its line end (a row torn by a crash) is cut off before. False when the file
/// could not be written (the settlement goes on; the records box still has the line).
bool AppendLedgerRow(window::App& app, const LedgerRow& row);
/// The same into the file of the lottery `feedName` (a bet on another lottery than the window's).
bool AppendLedgerRow(window::App& app, const LedgerRow& row, TextView feedName);

/// Whether the lottery's ledger file of the issue's day holds a complete row of the issue.
bool LedgerHoldsIssue(window::App& app, TextView feedName, TextView issue);
/// The position and the digits bet ("万", "13") of each complete row of the issue in that file,
/// in the file's order: which bets of the issue have their row.
std::vector<std::pair<Text, Text>> LedgerBetsOf(window::App& app, TextView feedName, TextView issue);

/// The complete rows of a ledger file's bytes: the header (either) and a torn last line left
/// out. A row of an older program's file comes with its page field, empty: every row has the
/// fields of kLedgerHeader.
std::vector<std::string> CompleteLedgerLines(const std::string& bytes);

/// The Click of Cmddaochu (导出): asks for the first and the last day, then for the file, and
/// saves the rows of the selected lottery for those days as one CSV with one header.
void Cmddaochu_Click(window::App& app);

void WireLedgerFile(window::App& app);

} // namespace tessaly::stake
