// Figures of the Windows adapters under Wine, printed, not asserted:
//   BM_Win32Click  one SendInput click (press and release) until the window has received both,
//                  beside BM_XTestClick of tests/bench;
//   timer lag      now minus the due time of the Win32 loop's ticks, on a 1000 ms and a 500 ms
//                  timer (p50, p99, max);
//   BM_Win32Capture  one Win32ScreenCapture of a point's search area (the page check's look at
//                  one button) and of a row of 11 buttons' span (SearchSpan, 40 px apart), beside
//                  BM_PageCheck of tests/bench.
// Usage: tessaly_wine_bench [clicks] [timer seconds]
#include "pagecheck/compare.h"
#include "platform/timer.h"
#include "platform/timer_core.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_screen_capture.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <vector>

namespace {

using tessaly::platform::win32::EpochMs;

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

double NowUs()
{
    LARGE_INTEGER f{}, c{};
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

class BenchTimer final : public tessaly::platform::Timer
{
public:
    BenchTimer(int interval, std::function<void()> onTick) : interval_(interval), onTick_(std::move(onTick))
    {}
    int interval() const override { return interval_; }
    bool enabled() const override { return true; }
    void tick() override { onTick_(); }
    void setRestartListener(std::function<void()>) override {}

private:
    int interval_;
    std::function<void()> onTick_;
};

} // namespace

int main(int argc, char** argv)
{
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 500;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;

    tessaly::platform::win32::Win32Input input;
    tessaly::winetest::CountingWindow window(100, 100, 400, 300, L"bench");
    if (!window.activate()) {
        std::printf("the bench window did not come to the front\n");
        return 1;
    }
    std::vector<double> us;
    for (int i = 0; i < clicks; ++i) {
        const std::size_t before = window.clicks.size();
        const double t0 = NowUs();
        input.moveTo(150 + i % 200, 150 + i % 100);
        input.leftClick();
        if (!tessaly::winetest::PumpUntil([&] { return window.clicks.size() >= before + 2; }, 2000)) {
            std::printf("click %d never arrived\n", i);
            return 1;
        }
        us.push_back(NowUs() - t0);
    }
    double sum = 0;
    for (double u : us)
        sum += u;
    std::printf(
        "BM_Win32Click  %d clicks: mean %.1f us, p50 %.1f us, p99 %.1f us (move, press, release, delivery)\n",
        clicks, sum / clicks, Percentile(us, 0.5), Percentile(us, 0.99));

    // The page check's captures, over the bench window.
    tessaly::platform::win32::Win32ScreenCapture screen;
    std::vector<tessaly::pagecheck::Point> row;
    for (int d = 0; d < 11; ++d)
        row.push_back({110 + 18 + d * 40, 200});
    for (const auto& [name, area] : {std::pair{"a point", tessaly::pagecheck::SearchRect(row[0])},
                                     std::pair{"a row of 11 buttons", tessaly::pagecheck::SearchSpan(row)}}) {
        std::vector<double> captureUs;
        for (int i = 0; i < 200; ++i) {
            const double t0 = NowUs();
            if (!screen.capture(area)) {
                std::printf("no capture of %s\n", name);
                return 1;
            }
            captureUs.push_back(NowUs() - t0);
        }
        std::printf("BM_Win32Capture %s (%dx%d): p50 %.0f us, p99 %.0f us\n", name, area.width, area.height,
                    Percentile(captureUs, 0.5), Percentile(captureUs, 0.99));
    }

    // The program's own timers: one of 1000 ms and one of 500 ms, for `seconds`. Each tick's lag
    // is now minus its due time (the mark of its interval plus its phase).
    using Loop = tessaly::platform::win32::Win32EventLoop;
    std::vector<double> lag;
    Loop* running = nullptr;
    const auto lagOf = [](long long now, int interval, int phase) {
        return static_cast<double>(now - (tessaly::platform::NextPhaseDue(now, interval, phase) - interval));
    };
    int secondTicks = 0;
    BenchTimer second(1000, [&] {
        lag.push_back(lagOf(EpochMs(), 1000, tessaly::platform::TimerCore::kPhaseMs));
        if (++secondTicks >= seconds)
            running->quit();
    });
    BenchTimer half(500, [&] {
        lag.push_back(
            lagOf(EpochMs(), 500,
                  tessaly::platform::TimerCore::kPhaseMs + tessaly::platform::TimerCore::kPhaseStepMs));
    });
    Loop loop;
    running = &loop;
    loop.addTimer(second);
    loop.addTimer(half);
    loop.run();
    std::printf("timer lag      %zu ticks of 1000 and 500 ms timers: p50 %.0f ms, p99 %.0f ms, max %.0f ms "
                "after the due time (high-resolution waitable timer: %s)\n",
                lag.size(), Percentile(lag, 0.5), Percentile(lag, 0.99),
                *std::max_element(lag.begin(), lag.end()), loop.highResolution() ? "yes" : "no");
    return 0;
}
