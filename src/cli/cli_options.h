#pragma once
// The command line of zephrin-backtest:
//
//   zephrin-backtest fetch  --lottery L --from DATE --to DATE [--rate N] [--attempts N]
//   zephrin-backtest import --lottery L [--replace] FILE.csv
//   zephrin-backtest [run]  --lottery L --from DATE --to DATE [--settings FILE] [--seeds N]
//                           [--sweep GRID] [--csv FILE] [--json FILE] [--png FILE]
//
// and, for every command, --store FILE (the draw store; by default the user's cache).

#include "base/datetime.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::cli {

enum class Command
{
    Run,
    Fetch,
    Import,
    Help,
};

struct Options
{
    Command command = Command::Run;
    std::size_t lottery = 0;
    std::optional<Date> from;
    std::optional<Date> to;
    std::string store;    ///< empty: the default store
    std::string settings; ///< the 19-line settings file
    /// The window's own settings, as NAME=VALUE (Text5=2, Tyczq=7, Tjiangjin=9.8 ...).
    std::vector<std::string> window;
    std::size_t seeds = 100;
    std::uint64_t firstSeed = 1;
    std::string sweep; ///< "seq=1,2,4;1,3,9 digits=4,5 tyczq=5,7"
    std::string csv;
    std::string json;
    std::string png;
    std::string records; ///< the record lines of the first seed, as the records box shows them
    std::string importFile;
    bool replace = false; ///< import: the file's digits replace other stored digits of an issue
    std::string keyFile;  ///< a file holding the access key (never the key itself on the line)
    double rate = 10;
    int attempts = 3;
    /// After a stop: "end", or "restart:N" (bet again after N draws without a bet).
    std::string afterStop = "end";
    bool quiet = false; ///< no progress on stderr
};

struct Parsed
{
    std::optional<Options> options;
    std::string error;
};

/// The options of `args` (without the program's name).
Parsed ParseOptions(const std::vector<std::string>& args);

/// The text of --help.
std::string Usage();

} // namespace tessaly::cli
