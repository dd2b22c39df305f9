#pragma once
// The replay of zephrin-backtest's run command: the store's draws through the backtest engine,
// the table on standard output, the files asked for.

#include "cli/cli_options.h"
#include "drawstore/draw_store.h"

#include <ostream>

namespace tessaly::cli {

/// The exit status: 0 done, 1 the run could not start (its reason on `err`).
int RunBacktest(const Options& options, const drawstore::DrawStore& store, std::ostream& out,
                std::ostream& err);

} // namespace tessaly::cli
