// zephrin-backtest built without the backtest engine: the store commands work, the run does not.
#include "cli/run.h"

namespace tessaly::cli {

int RunBacktest(const Options&, const drawstore::DrawStore&, std::ostream&, std::ostream& err)
{
    err << "zephrin-backtest: this build has no backtest engine; only fetch and import work\n";
    return 1;
}

} // namespace tessaly::cli
