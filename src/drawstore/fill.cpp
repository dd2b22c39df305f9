#include "drawstore/fill.h"

#include "base/text.h"
#include "drawdata/draw_client.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace tessaly::drawstore {

namespace {

constexpr std::chrono::seconds kWindow{1};

// The stored time of a draw: the service's time of day when its document gives one, on the day
// that puts it nearest the issue's own time. The last issue of a day is drawn at the next
// midnight: a service a few seconds early says 23:59:58, which is that day's, not the next.
std::string StoreTimeOf(const IssueSlot& slot, const drawdata::DrawDocument& document)
{
    const LocalDateTime nominal = slot.drawTime;
    const Text& t = document.drawTime;
    if (t.find(drawdata::kMissingPieceChar) != Text::npos)
        return FormatStoreTime(nominal);
    const auto number = [&t](std::size_t at) { return (t[at] - u'0') * 10 + (t[at + 1] - u'0'); };
    LocalDateTime served{nominal.date, number(0), number(3), number(6), 0};
    constexpr std::int64_t kHalfDayMs = 12 * 3600 * 1000;
    const std::int64_t apart = ToEpochMs(served) - ToEpochMs(nominal);
    if (apart > kHalfDayMs)
        served.date = AddDays(served.date, -1);
    else if (apart < -kHalfDayMs)
        served.date = AddDays(served.date, 1);
    return FormatStoreTime(served);
}

} // namespace

// A rate of 10 gives 100 ms between starts and a ring of 10 ends; 2.5 gives 400 ms and 2. A rate
// below 1 still needs one slot, and the floor of 0.001 keeps zero or a negative rate from dividing
// by zero or giving a negative interval.
RequestPacer::RequestPacer(double perSecond, std::function<Clock::time_point()> now,
                           std::function<void(Clock::time_point)> sleepUntil)
    : interval_(std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / std::max(perSecond, 0.001)))),
      perWindow_(static_cast<std::size_t>(std::max(1.0, std::floor(perSecond)))),
      now_(now ? std::move(now) : [] { return Clock::now(); }),
      sleepUntil_(sleepUntil ? std::move(sleepUntil)
                             : [](Clock::time_point t) { std::this_thread::sleep_until(t); })
{}

// Takes the latest of three moments: now, the last start plus the interval, and, once the ring is
// full, its oldest end plus one second. At 2 per second, with starts at 0 and 0.5 s and ends at
// 0.1 and 0.9 s, the third request waits until 1.1 s, not 1.0 s.
void RequestPacer::beforeRequest()
{
    Clock::time_point earliest = now_();
    if (lastStart_)
        earliest = std::max(earliest, *lastStart_ + interval_);
    if (ends_.size() == perWindow_)
        earliest = std::max(earliest, ends_[next_] + kWindow);
    if (earliest > now_())
        sleepUntil_(earliest);
    // A sleep may wake late, so the real time is kept if it is later; otherwise the next gap would
    // be too short.
    lastStart_ = std::max(earliest, now_());
}

// Must follow each beforeRequest, also when the answer was no use. While the ring fills, next_
// ends up at 0, the oldest entry; after that each end overwrites the oldest and next_ moves on to
// the new oldest.
void RequestPacer::afterRequest()
{
    if (ends_.size() < perWindow_) {
        ends_.push_back(now_());
        next_ = ends_.size() % perWindow_;
    } else {
        ends_[next_] = now_();
        next_ = (next_ + 1) % perWindow_;
    }
}

FillReport FillFromService(DrawStore& store, platform::Http& http, const FillOptions& options,
                           RequestPacer& pacer, const FillProgressFn& progress)
{
    FillReport report;
    const window::LotteryRow& lottery = window::LotteryCatalogue().at(options.lottery);
    const std::string feed = ToUtf8(lottery.feed);
    std::vector<IssueSlot> slots = IssuesBetween(options.from, options.to, lottery);
    const std::int64_t nowMs = ToEpochMs(options.now);
    const auto drawn = std::partition_point(
        slots.begin(), slots.end(), [&](const IssueSlot& s) { return ToEpochMs(s.drawTime) <= nowMs; });
    report.notYetDrawn = static_cast<std::size_t>(slots.end() - drawn);
    slots.erase(drawn, slots.end());
    report.planned = slots.size();
    if (slots.empty())
        return report;

    const std::set<std::string> have = store.issues(feed, slots.front().id, slots.back().id);
    // Where the draws came from, as stored: the service's base address, which holds no key
    // (the key goes after it only in each request's address).
    const std::string& source = options.baseUrl;
    const auto started = std::chrono::steady_clock::now();
    FillProgress state;
    state.total = slots.size();
    std::size_t fetchedSoFar = 0; // issues that needed the service: the rate of the ETA
    const std::size_t toFetch =
        slots.size() -
        static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(),
                                               [&](const IssueSlot& s) { return have.count(s.id) != 0; }));

    for (const IssueSlot& slot : slots) {
        if (options.cancel && options.cancel->load()) {
            report.cancelled = true;
            break;
        }
        state.issue = slot.id;
        if (have.count(slot.id)) {
            ++report.skipped;
            ++state.skipped;
        } else {
            const Text issueId = FromUtf8(slot.id);
            const Text url = drawdata::DrawDocumentUrl(FromUtf8(options.baseUrl), FromUtf8(options.accessKey),
                                                       issueId, lottery.feed);
            std::optional<drawdata::DrawDocument> document;
            for (int attempt = 0; attempt < std::max(1, options.attempts) && !document; ++attempt) {
                pacer.beforeRequest();
                ++report.requests;
                const Text body = http.get(url);
                pacer.afterRequest();
                document = drawdata::ReadDrawDocument(body, issueId, lottery.feed);
            }
            ++fetchedSoFar;
            if (!document) {
                report.failed.push_back(slot.id);
                ++state.failed;
            } else {
                std::string error;
                if (!store.put({StoredDraw{feed, slot.id, StoreTimeOf(slot, *document),
                                           ToUtf8(drawdata::CodeOf(*document)), source}},
                               error)) {
                    report.error = error;
                    break;
                }
                ++report.stored;
                ++state.stored;
            }
        }
        ++state.done;
        state.elapsed = std::chrono::steady_clock::now() - started;
        if (fetchedSoFar > 0) {
            const double perIssue = state.elapsed.count() / static_cast<double>(fetchedSoFar);
            state.eta = std::chrono::duration<double>(perIssue * static_cast<double>(toFetch - fetchedSoFar));
        }
        if (progress)
            progress(state);
    }
    return report;
}

std::string ProgressBar(const FillProgress& p, std::size_t width)
{
    const double share = p.total ? static_cast<double>(p.done) / static_cast<double>(p.total) : 1.0;
    const std::size_t filled = static_cast<std::size_t>(share * static_cast<double>(width));
    std::string bar = "[";
    bar.append(filled, '#');
    bar.append(width - std::min(width, filled), '-');
    bar += ']';
    char eta[32] = "--:--";
    if (p.eta.count() >= 0) {
        const long s = std::lround(p.eta.count());
        std::snprintf(eta, sizeof eta, "%ld:%02ld", s / 60, s % 60);
    }
    char text[160];
    std::snprintf(text, sizeof text, " %5zu/%zu %5.1f %%  ETA %s  failed %zu", p.done, p.total, share * 100,
                  eta, p.failed);
    return bar + text;
}

} // namespace tessaly::drawstore
