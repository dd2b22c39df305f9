#pragma once
// Draws imported from a CSV file of issue and digits. The file is read a line at a time and its
// draws staged in the store's scratch table, so memory stays bounded however long it is. A bad
// row is reported with its line number and skipped; the good rows go into the store in one
// transaction, or none of them does. A row that would give a stored draw other digits is
// refused with the whole import, unless the user asks for the file's digits.

#include "drawstore/draw_store.h"
#include "window/catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::drawstore {

struct CsvProblem
{
    std::size_t line = 0; ///< 1 = the first line of the file
    std::string reason;
    friend bool operator==(const CsvProblem&, const CsvProblem&) = default;
};

/// Reads lines of issue,digits: digits as "30915", "3 0 9 1 5", "\"3,0,9,1,5\"" or as five
/// more fields (3,0,9,1,5). A first line naming the columns (after a byte order mark), blank
/// lines and lines starting with '#' are no rows. Each issue must be one of the lottery's;
/// `source` is stored with every draw. A repeated issue is found by the import, which sees them all.
class DrawCsvReader
{
public:
    DrawCsvReader(const window::LotteryRow& lottery, std::string source);
    /// No row, a draw, or what is wrong with the line.
    using Row = std::variant<std::monostate, StoredDraw, CsvProblem>;
    /// The next line of the file, without its line feed.
    Row next(std::string_view line);
    /// The next line of the file is longer than any row, and was not kept.
    CsvProblem nextTooLong();
    /// The number of the line read last (1 = the first).
    std::size_t line() const { return lineNo_; }

private:
    const window::LotteryRow& lottery_;
    std::string source_;
    std::size_t lineNo_ = 0;
    bool firstRow_ = true;
};

struct CsvDraws
{
    std::vector<StoredDraw> draws;
    std::vector<CsvProblem> problems;
};

/// The rows of a whole text, through DrawCsvReader.
CsvDraws ParseDrawCsv(std::string_view content, const window::LotteryRow& lottery, const std::string& source);

struct ImportOptions
{
    /// Rows whose issue the store holds with other digits replace those digits (--replace);
    /// without it they refuse the import.
    bool replace = false;
};

/// How many bad rows and how many conflicting rows a report names; it counts them all.
inline constexpr std::size_t kMostNamedRows = 1000;

struct ImportReport
{
    std::size_t added = 0;     ///< draws of issues the store did not hold
    std::size_t replaced = 0;  ///< stored draws given the file's other digits (with replace)
    std::size_t unchanged = 0; ///< stored already with the same digits
    std::size_t badRows = 0;
    std::vector<CsvProblem> problems; ///< the first kMostNamedRows bad rows
    /// Rows whose issue the store holds with other digits; the first kMostNamedRows named.
    std::size_t conflictCount = 0;
    std::vector<ImportConflict> conflicts;
    std::string error; ///< the file or the store failed, or conflicts refused it: nothing was stored
};

/// Reads the file at `path` and stores its good rows.
ImportReport ImportCsvFile(DrawStore& store, const std::string& path, const window::LotteryRow& lottery,
                           const ImportOptions& options = {});

} // namespace tessaly::drawstore
