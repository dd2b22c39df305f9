#include "sandbox.h"

#include "draws.h"
#include "pages.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace tessaly::sandbox {

namespace {

using Json = nlohmann::json;

constexpr const char* kJson = "application/json";
// How long a stall lasts when its ms is 0 or less.
constexpr int kStallDefaultMs = 60'000;
// Bounds the log's memory: at 8 bytes a time, 4,000,000 entries hold 32 MB. Later requests still
// count in drawRequests_ but leave no time.
constexpr std::size_t kMaxRequestLog = 4'000'000;

/// The draw requests per second of a log of arrival times (ms, ascending): the most in any
/// window of 1000 ms, and the count in each whole second from the first request on.
Json RequestRate(const std::vector<std::int64_t>& times)
{
    // A sliding window: `first` moves up until it lies less than 1000 ms before `last`, which
    // needs the times in ascending order. Arrivals at 0, 900, 1100 and 1800 give 3, for the window
    // from 900 to 1800, while whole seconds counted from 0 hold only 2 and 2.
    std::size_t most = 0;
    for (std::size_t first = 0, last = 0; last < times.size(); ++last) {
        while (times[last] - times[first] >= 1000) {
            ++first;
        }
        most = std::max(most, last - first + 1);
    }
    std::vector<std::size_t> seconds;
    for (const std::int64_t t : times) {
        const auto second = static_cast<std::size_t>((t - times.front()) / 1000);
        // The resize also fills seconds without a request with 0, so an index in perSecond is a
        // true offset from the first request.
        if (seconds.size() <= second) {
            seconds.resize(second + 1, 0);
        }
        ++seconds[second];
    }
    const std::size_t wholeMost = seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end());
    // The size test comes first because front() and back() must not be called on an empty log.
    const double span = times.size() < 2 ? 0.0 : static_cast<double>(times.back() - times.front()) / 1000.0;
    return Json{{"count", times.size()},
                {"maxInAnySecond", most},
                {"maxInWholeSecond", wholeMost},
                {"spanSeconds", span},
                {"perSecond", seconds}};
}

// Takes the value only if all of it is an int. "12ms", empty text and a number too large for int
// give the fallback without an error. Negative numbers pass, so callers that need a range clamp
// the result.
int IntParam(const httplib::Request& req, const char* name, int fallback)
{
    if (!req.has_param(name)) {
        return fallback;
    }
    const std::string text = req.get_param_value(name);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

void SendJson(httplib::Response& res, const Json& body, int status = 200)
{
    res.status = status;
    res.set_content(body.dump(), kJson);
}

Json FaultJson(const Fault& fault)
{
    return Json{{"kind", FaultName(fault.kind)}, {"ms", fault.ms}, {"count", fault.count}};
}

/// Sends `body` with chunked transfer in pieces of `chunk` bytes, so that a client sees many
/// reads whose boundaries fall where they fall (inside multi-byte characters, too).
void SendChunked(httplib::Response& res, std::string body, std::size_t chunk, const char* type)
{
    // The provider runs after the handler has returned, so it has to own the body. The shared
    // pointer also keeps copies of the lambda from copying the text.
    auto shared = std::make_shared<std::string>(std::move(body));
    // A chunk of 0 would write nothing and never move the offset on.
    chunk = std::max<std::size_t>(chunk, 1);
    res.set_chunked_content_provider(
        type, [shared, chunk, offset = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            // The end is noticed one call after the last piece: 10 bytes in chunks of 4 go out as
            // 4, 4 and 2, and the fourth call ends the transfer with done().
            if (offset >= shared->size()) {
                sink.done();
                return true;
            }
            const std::size_t n = std::min(chunk, shared->size() - offset);
            const bool written = sink.write(shared->data() + offset, n);
            offset += n;
            return written;
        });
}

} // namespace

Sandbox::Sandbox(Config config, CertificateSet& certs)
    : config_(std::move(config)),
      https_(std::make_unique<httplib::SSLServer>(certs.serverCert.get(), certs.serverKey.get())),
      http_(std::make_unique<httplib::Server>())
{
    for (httplib::Server* server : {static_cast<httplib::Server*>(https_.get()), http_.get()}) {
        // Stalled answers hold a worker each: keep enough for a test to go on meanwhile.
        // Headers and body go out in separate writes: without this, Nagle and delayed ACKs add
        // 40 ms to every answer.
        server->set_tcp_nodelay(true);
        // Each server has its own 24 workers, so stalled draws that use up the HTTPS pool leave
        // the control endpoints reachable on the page port.
        server->new_task_queue = [] { return new httplib::ThreadPool(24); };
        addCommonRoutes(*server);
    }
    // Draws are registered on the HTTPS server alone; the plain port has no route for them.
    addDrawRoutes(*https_);
}

// A std::thread destroyed while still joinable ends the process, so the threads are joined here at
// the latest. After an explicit stop() this finds an empty list and does no harm.
Sandbox::~Sandbox()
{
    stop();
}

bool Sandbox::bind(int httpsPort, int pagePort)
{
    if (!https_->is_valid()) {
        return false;
    }
    // Gives the port actually bound, or -1 on failure, so that a requested 0 and a fixed port are
    // judged by the same test below.
    auto bindOne = [](httplib::Server& server, int port) {
        return port == 0 ? server.bind_to_any_port("127.0.0.1")
                         : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    };
    httpsPort_ = bindOne(*https_, httpsPort);
    pagePort_ = bindOne(*http_, pagePort);
    return httpsPort_ > 0 && pagePort_ > 0;
}

// Call this once, after bind() has returned true: the listeners use the sockets bound there.
void Sandbox::start()
{
    threads_.emplace_back([this] { https_->listen_after_bind(); });
    threads_.emplace_back([this] { http_->listen_after_bind(); });
}

void Sandbox::stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that pause() can't miss it between testing the flag and going to
        // sleep. It is never cleared, so a stopped sandbox can't be used again with working
        // pauses.
        stopping_ = true;
    }
    // Must come before the joins: a listener waits for its workers, and one still in a stall would
    // hold up the stop for the rest of its time.
    wake_.notify_all();
    https_->stop();
    http_->stop();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
}

// The wait releases mutex_, so other requests go on meanwhile. The caller must not hold the mutex,
// which isn't recursive. The predicate makes false wake-ups go back to waiting.
void Sandbox::pause(int ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// Counting, logging, expiry and countdown happen under one lock, so two requests at once can't
// both use up the last spoiled answer, and the logged times stay in order as RequestRate needs.
Fault Sandbox::takeFault()
{
    std::lock_guard lock(mutex_);
    ++drawRequests_;
    if (requestTimesMs_.size() < kMaxRequestLog) {
        requestTimesMs_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - startedAt_)
                                      .count());
    }
    // An expired Down is dropped before the fault is copied, so the first request after its time
    // is answered normally. With ms at 0 it lasts until another fault is set or its count runs
    // out.
    if (config_.fault.kind == FaultKind::Down && config_.fault.ms > 0 &&
        std::chrono::steady_clock::now() - config_.fault.setAt >=
            std::chrono::milliseconds(config_.fault.ms)) {
        config_.fault = Fault{};
    }
    // The copy is taken before the countdown, so the last counted request is still spoiled. With
    // count 2, the first leaves 1, the second resets the stored fault yet returns the old one, and
    // the third gets None. A count of 0 or less never runs out.
    Fault fault = config_.fault;
    if (config_.fault.count > 0 && --config_.fault.count == 0) {
        config_.fault = Fault{};
    }
    return fault;
}

// Reads the file anew for each request, so an edit shows on the next load; a missing or empty file
// falls back to the built-in page. No lock is needed because pageDir doesn't change after
// construction.
std::string Sandbox::page(const std::string& parts) const
{
    std::string html;
    if (!config_.pageDir.empty()) {
        std::ifstream in(config_.pageDir + "/desk.html", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        html = ss.str();
    }
    if (html.empty()) {
        html = kDeskPage;
    }
    const std::string marker = "@PARTS@";
    // Only the first marker is replaced, and a page without one is sent as it is.
    if (const auto at = html.find(marker); at != std::string::npos) {
        html.replace(at, marker.size(), parts);
    }
    return html;
}

void Sandbox::addCommonRoutes(httplib::Server& server)
{
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "Tessaly sandbox\n"
            "GET /{key}/{issue}{feed}   draw documents (HTTPS only)\n"
            "GET /bet /plan /desk        betting page, plan page, both side by side\n"
            "GET /bet/record /bet/layout /plan/layout, POST /bet/reset\n"
            "GET|POST /control/fault, GET|POST /control/page-fault, POST /control/plan, GET /control/stats\n"
            "GET /control/requests (draw requests per second), POST /control/requests (reset)\n",
            "text/plain; charset=utf-8");
    });
    for (const auto& [path, parts] : {std::pair{"/bet", "bet"}, {"/plan", "plan"}, {"/desk", "bet,plan"}}) {
        server.Get(path, [this, parts = std::string(parts)](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(page(parts), "text/html; charset=utf-8");
        });
    }

    server.Post("/bet/event", [this](const httplib::Request& req, httplib::Response& res) {
        Json event = Json::parse(req.body, nullptr, false);
        if (!event.is_object() || !event.contains("seq") || !event.contains("instance")) {
            SendJson(res, {{"error", "an event is an object with seq and instance"}}, 400);
            return;
        }
        std::lock_guard lock(mutex_);
        const std::string instance =
            event["instance"].is_string() ? event["instance"].get<std::string>() : "";
        if (std::find(pageLoads_.begin(), pageLoads_.end(), instance) == pageLoads_.end()) {
            pageLoads_.push_back(instance);
        }
        events_.push_back(std::move(event));
        SendJson(res, {{"ok", true}});
    });
    server.Get("/bet/record", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // Page loads in the order they first reported, and within one load by sequence number.
        auto load = [&](const Json& e) {
            const auto it = std::find(pageLoads_.begin(), pageLoads_.end(), e.value("instance", ""));
            return it - pageLoads_.begin();
        };
        std::vector<Json> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Json& a, const Json& b) {
            const auto la = load(a), lb = load(b);
            return la != lb ? la < lb : a.value("seq", 0) < b.value("seq", 0);
        });
        SendJson(res, {{"events", sorted}});
    });
    server.Post("/bet/reset", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        events_.clear();
        pageLoads_.clear();
        SendJson(res, {{"ok", true}});
    });
    for (const std::string part : {"bet", "plan"}) {
        server.Post("/" + part + "/layout",
                    [this, part](const httplib::Request& req, httplib::Response& res) {
                        Json layout = Json::parse(req.body, nullptr, false);
                        if (!layout.is_object() || !layout.contains("points")) {
                            SendJson(res, {{"error", "a layout is an object with points"}}, 400);
                            return;
                        }
                        std::lock_guard lock(mutex_);
                        layouts_[part] = std::move(layout);
                        SendJson(res, {{"ok", true}});
                    });
        server.Get("/" + part + "/layout", [this, part](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            const auto it = layouts_.find(part);
            if (it == layouts_.end()) {
                SendJson(res, {{"ready", false}}, 404);
                return;
            }
            if (req.get_param_value("format") == "points") {
                // One "name x,y" line per target: the point text the click map takes.
                std::string lines;
                for (const auto& [name, p] : it->second["points"].items()) {
                    lines += name + " " + std::to_string(p.value("x", 0)) + "," +
                             std::to_string(p.value("y", 0)) + "\n";
                }
                res.set_content(lines, "text/plain");
                return;
            }
            SendJson(res, it->second);
        });
    }
    server.Get("/plan/text", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("Cache-Control", "no-store");
        res.set_content(config_.plan, "text/plain; charset=utf-8");
    });

    server.Get("/control/fault", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        SendJson(res, FaultJson(config_.fault));
    });
    server.Post("/control/fault", [this](const httplib::Request& req, httplib::Response& res) {
        const auto kind = ParseFaultKind(req.get_param_value("kind"));
        if (!kind) {
            SendJson(res, {{"error", "kind is one of " + FaultNames()}}, 400);
            return;
        }
        std::lock_guard lock(mutex_);
        config_.fault = Fault{*kind, IntParam(req, "ms", 0), IntParam(req, "count", -1)};
        SendJson(res, FaultJson(config_.fault));
    });
    // The betting page's fault: the page asks for it five times a second and shows it.
    server.Get("/bet/fault", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("Cache-Control", "no-store");
        SendJson(res, PageFaultJson(config_.pageFault));
    });
    server.Get("/control/page-fault", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        SendJson(res, PageFaultJson(config_.pageFault));
    });
    server.Post("/control/page-fault", [this](const httplib::Request& req, httplib::Response& res) {
        const auto kind = ParsePageFaultKind(req.get_param_value("kind"));
        const int amount = IntParam(req, "amount", -1);
        if (!kind || (req.has_param("amount") && amount < 0)) {
            SendJson(res, {{"error", "kind is one of " + PageFaultNames() + "; amount is a whole number"}},
                     400);
            return;
        }
        std::lock_guard lock(mutex_);
        config_.pageFault = MakePageFault(*kind, amount < 0 ? std::nullopt : std::optional<int>(amount));
        SendJson(res, PageFaultJson(config_.pageFault));
    });
    server.Post("/control/plan", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        config_.plan = req.has_param("text") ? req.get_param_value("text") : req.body;
        SendJson(res, {{"plan", config_.plan}});
    });
    server.Post("/control/publish-delay", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        config_.publishDelayMs = IntParam(req, "ms", config_.publishDelayMs);
        SendJson(res, {{"publishDelayMs", config_.publishDelayMs}});
    });
    // The draw requests' rate, for a test of a polite client; POST empties the log.
    server.Get("/control/requests", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        SendJson(res, RequestRate(requestTimesMs_));
    });
    server.Post("/control/requests", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        requestTimesMs_.clear();
        SendJson(res, {{"ok", true}});
    });
    server.Get("/control/stats", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        SendJson(res, {{"drawRequests", drawRequests_},
                       {"drawsServed", drawsServed_},
                       {"publishDelayMs", config_.publishDelayMs}});
    });

    // Bodies for testing HTTP clients: a text repeated and sent in small chunks, a body of a given
    // size, and an error status whose body would otherwise pass for a draw.
    server.Get("/test/repeat", [](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        const std::string text = req.get_param_value("text");
        for (int i = std::clamp(IntParam(req, "times", 1), 0, 1'000'000); i > 0; --i) {
            body += text;
        }
        SendChunked(res, std::move(body), static_cast<std::size_t>(IntParam(req, "chunk", 1000)),
                    "text/plain; charset=utf-8");
    });
    server.Get("/test/bytes", [](const httplib::Request& req, httplib::Response& res) {
        std::string body(static_cast<std::size_t>(std::clamp(IntParam(req, "n", 0), 0, 64 << 20)), 'x');
        if (IntParam(req, "chunked", 0) != 0) {
            SendChunked(res, std::move(body), 4096, "text/plain");
        } else {
            res.set_content(body, "text/plain");
        }
    });
    server.Get("/test/headers", [](const httplib::Request& req, httplib::Response& res) {
        Json headers = Json::object();
        for (const auto& [name, value] : req.headers) {
            headers[name] = value;
        }
        SendJson(res, headers);
    });
    server.Get("/test/status", [](const httplib::Request& req, httplib::Response& res) {
        res.status = IntParam(req, "code", 500);
        res.set_content(R"({"issue":"20240315-0123","code":"1,2,3,4,5","opendate":"2024-03-15 02:03:00"})",
                        kJson);
    });
}

// The path /K/20240315-0123/HN60.json gives the groups "K", "20240315-0123" and "/HN60.json"; the
// feed keeps its slash for FindFeed.
void Sandbox::addDrawRoutes(httplib::Server& server)
{
    // /{key}/{issue}{feed}; the key may be empty ("//" after the base address).
    server.Get(R"(/([^/]*)/([^/]+)(/[^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) { answerDraw(req, res); });
}

void Sandbox::answerDraw(const httplib::Request& req, httplib::Response& res)
{
    const std::string key = req.matches[1];
    const auto feed = FindFeed(std::string(req.matches[3]));
    // The feed is looked up first because reading an issue depends on it. Either one failing ends
    // in the 404 below, before takeFault(), so such a request isn't counted and uses up no fault.
    const auto issue = feed ? ParseIssue(std::string(req.matches[2]), *feed) : std::nullopt;
    if (!issue) {
        res.status = 404;
        res.set_content("no such feed or issue\n", "text/plain");
        return;
    }
    res.set_header("Cache-Control", "no-store");

    // One copy serves the whole request, so a control call in the middle can't change its course.
    // It is taken before the key check: a request with a wrong key also counts and can be spoiled.
    const Fault fault = takeFault();
    switch (fault.kind) {
    case FaultKind::Stall:
        pause(fault.ms > 0 ? fault.ms : kStallDefaultMs);
        res.status = 503;
        return;
    case FaultKind::Delay:
        // The key and the time are checked after this pause, so an issue that gets published
        // during the delay is answered as drawn.
        pause(fault.ms);
        break;
    case FaultKind::Down:
        res.status = 503;
        res.set_content("{\"status\":\"unavailable\",\"message\":\"service down\"}", kJson);
        return;
    case FaultKind::Malformed:
        // Put together by hand, because Json::dump throws on bytes that aren't UTF-8.
        res.set_content("{\"issue\":\"" + issue->id + "\",\"code\":\"\xff\xfe\x81}}{{", kJson);
        return;
    default:
        break;
    }

    bool known = false;
    int delayMs = 0;
    {
        // Copies what is needed and lets go of the mutex, which is locked again further down and
        // isn't recursive.
        std::lock_guard lock(mutex_);
        known = std::find(config_.keys.begin(), config_.keys.end(), key) != config_.keys.end();
        delayMs = config_.publishDelayMs;
    }
    std::string body;
    if (!known) {
        body = RejectedKeyDocument();
    } else if (std::chrono::system_clock::now() < issue->drawTime + std::chrono::milliseconds(delayMs)) {
        // With a delay of 1500 ms, a draw at 02:03:00 is pending until 02:03:01.500. Pending and
        // rejected answers ignore the document forms below, though takeFault() has already counted
        // the request.
        body = PendingDocument(*feed, *issue);
    } else {
        const DocumentForm form = fault.kind == FaultKind::ShortCode    ? DocumentForm::ShortCode
                                  : fault.kind == FaultKind::WrongIssue ? DocumentForm::WrongIssue
                                  : fault.kind == FaultKind::CodeInside ? DocumentForm::CodeInside
                                  : fault.kind == FaultKind::BlankColon ? DocumentForm::BlankColon
                                                                        : DocumentForm::Normal;
        // Going one issue back may yield no valid issue; Stale then sends the current document.
        const auto previous = ParseIssue(ShiftIssue(*issue, *feed, -1), *feed);
        body = fault.kind == FaultKind::Stale && previous ? DrawDocument(*feed, *previous)
                                                          : DrawDocument(*feed, *issue, form);
        // Spoiled answers stay out of this count, so drawsServed_ can be compared with what a
        // client should have accepted.
        if (fault.kind == FaultKind::None || fault.kind == FaultKind::Delay) {
            std::lock_guard lock(mutex_);
            ++drawsServed_;
        }
    }

    if (fault.kind == FaultKind::Close) {
        // Promise the whole body, send half of it, and drop the connection.
        auto shared = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(shared->size(), kJson,
                                 [shared](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     // Half is rounded down, so 101 bytes send 50. Returning false
                                     // then makes the server give up the answer with its
                                     // Content-Length unmet.
                                     sink.write(shared->data(), shared->size() / 2);
                                     return false;
                                 });
        return;
    }
    res.set_content(body, kJson);
}

} // namespace tessaly::sandbox
