#pragma once
// The 回测 window's draws: the draw store in the user's cache, read for a run and filled from
// the draw service the deployment settings name, each on the job's own thread with its own
// connection (the store's and the service's).

#include "app/backtest_opener.h"
#include "platform/curl/curl_http.h"
#include "window/app.h"

namespace tessaly::app {

/// The store at drawstore::DefaultStorePath(), filled through HTTPS with `curl`'s settings and
/// the window's access key as it is when a fill starts.
[[nodiscard]] BacktestStore DiskBacktestStore(window::App& app, platform::curl::CurlOptions curl);

/// The run's draws of catalogue row `lottery` from the store at `path`: the issues of the range
/// and up to `history` stored draws before it. A stop request ends the load within a few
/// thousand draws, with no draws.
[[nodiscard]] platform::backtest_qt::DrawsForRun LoadStoredDraws(const std::filesystem::path& path,
                                                                 std::size_t lottery, const Date& from,
                                                                 const Date& to, std::size_t history,
                                                                 std::stop_token stop = {});

} // namespace tessaly::app
