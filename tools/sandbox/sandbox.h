#pragma once
// The sandbox's two servers and the state they share: the draw-results service over HTTPS, and
// the betting page, the plan page and the control endpoints over HTTPS and plain HTTP alike.

#include "certs.h"
#include "faults.h"
#include "page_faults.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessaly::sandbox {

struct Config
{
    std::vector<std::string> keys{"K0c4f1b7e3a5b9f"};
    int publishDelayMs = 1500;
    Fault fault;
    PageFault pageFault;
    std::string plan = "1,3,5,7,9";
    std::string pageDir; ///< when set, pages are read from here (for editing them live)
};

class Sandbox
{
public:
    Sandbox(Config config, CertificateSet& certs);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// Binds both servers to 127.0.0.1 (0 = a free port). False when a port is taken.
    bool bind(int httpsPort, int pagePort);
    int httpsPort() const { return httpsPort_; }
    int pagePort() const { return pagePort_; }

    /// Serves on two threads until stop().
    void start();
    /// Wakes stalled answers, stops both servers and waits for them.
    void stop();

private:
    void addCommonRoutes(httplib::Server& server);
    void addDrawRoutes(httplib::Server& server);
    void answerDraw(const httplib::Request& req, httplib::Response& res);
    /// Takes the fault for one draw request, counting it down.
    Fault takeFault();
    /// Waits up to `ms`, or less when the sandbox stops.
    void pause(int ms);
    std::string page(const std::string& name) const;

    Config config_;
    std::unique_ptr<httplib::SSLServer> https_;
    std::unique_ptr<httplib::Server> http_;
    std::vector<std::thread> threads_;
    int httpsPort_ = 0;
    int pagePort_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    long drawRequests_ = 0;
    // The draw documents answered with a drawn issue's digits, to a known key.
    long drawsServed_ = 0;
    /// When each draw request arrived, in milliseconds of the steady clock since the start, so
    /// that a test can count the requests in any second (capped: the first ones are kept).
    std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
    std::vector<std::int64_t> requestTimesMs_;

    // What the pages report.
    std::vector<std::string> pageLoads_; ///< page instance ids in the order first seen
    std::vector<nlohmann::json> events_;
    std::map<std::string, nlohmann::json> layouts_; ///< "bet", "plan"
};

} // namespace tessaly::sandbox
