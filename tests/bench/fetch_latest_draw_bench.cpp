// One FetchLatestDraw against the sandbox's draw-results service over HTTPS on loopback: the
// key choice, the address, a fresh libcurl handle with verified TLS, and the document read by
// its members.
#include "drawdata/draw_client.h"
#include "platform/curl/curl_http.h"
#include "support/sandbox_process.h"
#include "support/sim_app.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

using namespace tessaly;

void BM_FetchLatestDraw(benchmark::State& state)
{
    testsupport::SandboxOptions options;
    options.args = {"--publish-delay-ms", "0"};
    testsupport::SandboxProcess sandbox(options);
    if (!sandbox.running()) {
        state.SkipWithError(("sandbox did not start: " + sandbox.error()).c_str());
        return;
    }

    // Two minutes ago by the real clock: an issue the sandbox has published.
    std::time_t then = std::time(nullptr) - 120;
    std::tm tm{};
    localtime_r(&then, &tm);
    testing::SimApp t(
        LocalDateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, 0, 0});
    t.selectLottery(0);
    t.deploy.drawServiceBaseUrl = FromUtf8(sandbox.baseUrl());
    platform::curl::CurlOptions curlOptions;
    curlOptions.caFile = sandbox.caFile();
    platform::curl::CurlHttp http(curlOptions);
    platform::Services services{t.sim.clock,     t.sim.loop,   http,           t.sim.input, t.sim.windowing,
                                t.sim.clipboard, t.sim.shell,  t.sim.keystore, t.sim.files, t.sim.dialogs,
                                t.sim.sound,     t.sim.random, t.sim.instance};
    window::App app{t.form, services, t.deploy};

    std::int64_t failures = 0;
    for (auto _ : state) {
        const Text line = drawdata::FetchLatestDraw(app);
        failures += line.size() == 28 ? 0 : 1;
        benchmark::DoNotOptimize(line);
    }
    state.counters["failed"] = static_cast<double>(failures);
}
BENCHMARK(BM_FetchLatestDraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
