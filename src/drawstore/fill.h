#pragma once
// Filling the store from the draw-results service, issue by issue, politely: at most a set
// number of requests in any second, each usable draw committed as soon as it arrives (a kill
// loses at most the request in flight), issues already stored skipped, so a second run goes on
// where the first stopped. An issue the service does not deliver is retried a bounded number
// of times and reported, never stored.

#include "drawstore/draw_store.h"
#include "drawstore/issues.h"
#include "platform/http.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::drawstore {

/// Spaces requests so that no window of one second holds more than `perSecond` of them where
/// the service sees them: a request starts a second after the end of the one `perSecond` before
/// it, and the service received that one before its answer ended, so however late each request
/// arrives, no second of the service's clock holds more. The starts are also evenly spaced.
class RequestPacer
{
public:
    using Clock = std::chrono::steady_clock;
    /// `now` and `sleepUntil` default to the steady clock and a real sleep.
    explicit RequestPacer(double perSecond, std::function<Clock::time_point()> now = {},
                          std::function<void(Clock::time_point)> sleepUntil = {});
    /// Waits until the next request may start.
    void beforeRequest();
    /// The request's answer has ended (or the request failed).
    void afterRequest();

private:
    std::chrono::nanoseconds interval_;
    std::size_t perWindow_;
    std::function<Clock::time_point()> now_;
    std::function<void(Clock::time_point)> sleepUntil_;
    std::optional<Clock::time_point> lastStart_;
    std::vector<Clock::time_point> ends_; ///< the last perWindow_ ends, a ring
    std::size_t next_ = 0;
};

struct FillOptions
{
    std::size_t lottery = 0; ///< catalogue index
    Date from;
    Date to;
    std::string baseUrl; ///< the service's base address, ending in "/"
    std::string accessKey;
    double requestsPerSecond = 10;
    int attempts = 3; ///< tries per issue before it is reported as missing
    /// Issues drawn after this moment (local time) are not asked for.
    LocalDateTime now;
    /// Set from another thread (the window's cancel button) to stop after the request in flight.
    const std::atomic<bool>* cancel = nullptr;
};

struct FillProgress
{
    std::size_t done = 0;  ///< issues handled so far (stored, skipped or failed)
    std::size_t total = 0; ///< issues in the range that are already drawn
    std::size_t stored = 0;
    std::size_t skipped = 0; ///< already in the store
    std::size_t failed = 0;
    std::string issue; ///< the issue just handled
    std::chrono::duration<double> elapsed{0};
    /// Expected time to the end at the rate so far; negative while unknown.
    std::chrono::duration<double> eta{-1};
};

struct FillReport
{
    std::size_t planned = 0; ///< issues in the range already drawn
    std::size_t notYetDrawn = 0;
    std::size_t skipped = 0;
    std::size_t stored = 0;
    std::size_t requests = 0;
    std::vector<std::string> failed; ///< issues without a usable document after every try
    std::string error;               ///< the store refused a write; the fill stopped there
    bool cancelled = false;
};

using FillProgressFn = std::function<void(const FillProgress&)>;

FillReport FillFromService(DrawStore& store, platform::Http& http, const FillOptions& options,
                           RequestPacer& pacer, const FillProgressFn& progress = {});

/// "[#########-----------]  1234/2880  42.8 %  ETA 2:45  failed 0", for a terminal.
std::string ProgressBar(const FillProgress& progress, std::size_t width = 30);

} // namespace tessaly::drawstore
