#pragma once
// A window whose downloads go to the sandbox's draw-results service over real HTTPS (libcurl),
// while everything else stays on the deterministic platform. The virtual clock is set to a
// moment of today's real local time that the sandbox has already published, and it does not
// move during a download, so the issue asked for is the issue the test expects.

#include "platform/curl/curl_http.h"
#include "support/sandbox_process.h"
#include "support/sim_app.h"

#include <chrono>
#include <ctime>

namespace tessaly::testing {

/// Real local time two minutes ago, or yesterday's 23:50 in the first half hour of a day, so
/// that a 30-line history has 30 published periods of one day behind it.
inline LocalDateTime PublishedLocalTime()
{
    std::time_t now = std::time(nullptr) - 120;
    std::tm tm{};
    localtime_r(&now, &tm);
    LocalDateTime t{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
    if (t.hour == 0 && t.minute < 35) {
        t = LocalDateTime{AddDays(t.date, -1), 23, 50, 0, 0};
    }
    return t;
}

inline platform::curl::CurlOptions CurlOptionsOf(const window::Deployment& deploy)
{
    platform::curl::CurlOptions options;
    options.caFile = ToUtf8(deploy.caFile);
    options.connectTimeoutMs = deploy.connectTimeoutMs;
    options.requestTimeoutMs = deploy.requestTimeoutMs;
    return options;
}

struct LiveServiceApp
{
    /// `trustedCa` is the caFile of zephrin.ini; by default the sandbox's own CA.
    explicit LiveServiceApp(const testsupport::SandboxProcess& sandbox, int requestTimeoutMs = 3000,
                            std::string trustedCa = {})
        : sim(PublishedLocalTime())
    {
        deploy.drawServiceBaseUrl = FromUtf8(sandbox.baseUrl());
        deploy.caFile = FromUtf8(trustedCa.empty() ? sandbox.caFile() : trustedCa);
        deploy.requestTimeoutMs = requestTimeoutMs;
        http = std::make_unique<platform::curl::CurlHttp>(CurlOptionsOf(deploy));
        services = std::make_unique<platform::Services>(
            platform::Services{sim.clock, sim.loop, *http, sim.input, sim.windowing, sim.clipboard, sim.shell,
                               sim.keystore, sim.files, sim.dialogs, sim.sound, sim.random, sim.instance});
        app = std::make_unique<window::App>(window::App{form, *services, deploy});
        window::SelectLottery(form, deploy.platformBaseUrl, 0);
    }

    platform::sim::SimPlatform sim;
    window::Form1 form;
    window::Deployment deploy;
    std::unique_ptr<platform::curl::CurlHttp> http;
    std::unique_ptr<platform::Services> services;
    std::unique_ptr<window::App> app;
};

} // namespace tessaly::testing
