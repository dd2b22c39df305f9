#pragma once
// Draws imported from a CSV file of issue and digits. A bad row is reported with its line
// number and skipped; the good rows go into the store in one transaction.

#include "drawstore/draw_store.h"
#include "window/catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::drawstore {

struct CsvProblem
{
    std::size_t line = 0; ///< 1 = the first line of the file
    std::string reason;
    friend bool operator==(const CsvProblem&, const CsvProblem&) = default;
};

struct CsvDraws
{
    std::vector<StoredDraw> draws;
    std::vector<CsvProblem> problems;
};

/// Reads lines of issue,digits: digits as "30915", "3 0 9 1 5", "\"3,0,9,1,5\"" or as five
/// more fields (3,0,9,1,5). A first line naming the columns, blank lines and lines starting with
/// '#' are no rows. Each issue must be one of the lottery's and appear once; `source` is stored
/// with every draw.
CsvDraws ParseDrawCsv(std::string_view content, const window::LotteryRow& lottery, const std::string& source);

struct ImportReport
{
    std::size_t stored = 0;
    std::vector<CsvProblem> problems;
    std::string error; ///< the file or the store failed; nothing was stored
};

/// Parses the file at `path` and stores its good rows.
ImportReport ImportCsvFile(DrawStore& store, const std::string& path, const window::LotteryRow& lottery);

} // namespace tessaly::drawstore
