// The emergency stop's reaction: from the stop chord pressed on the X display (through XTest,
// as a keyboard would) to the bet entry's return, over 100 presses at random moments of the
// entry's first wait. The entry runs against the recording input, so nothing is clicked; the
// hot key and its wait are the real X11 ones. Needs $DISPLAY (scripts/with-services.sh gives one).
//   bash scripts/with-services.sh build/dev/tests/bench/tessaly_bench --benchmark_filter=HotKey

#include "automation/bet_entry.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_safety.h"
#include "window/app.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;

class RealTimeLoop final : public platform::EventLoop
{
public:
    void addTimer(platform::Timer&) override {}
    void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void pumpEvents() override {}
    void post(std::function<void()>) override {}
};

void BM_HotKeyToAbort(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    auto key = platform::x11::X11StopKey::Open("Ctrl+Alt+Pause", display);
    Display* presser = XOpenDisplay(display);
    if (!key.key || presser == nullptr) {
        state.SkipWithError(key.error.empty() ? "no display connection" : key.error.c_str());
        return;
    }
    platform::sim::SimPlatform sim;
    RealTimeLoop loop;
    platform::Services services{sim.clock,     loop,       sim.http,     sim.input, sim.windowing,
                                sim.clipboard, sim.shell,  sim.keystore, sim.files, sim.dialogs,
                                sim.sound,     sim.random, sim.instance, sim.trace, *key.key,
                                sim.probe,     sim.state,  sim.marker};
    window::Form1 form;
    window::Deployment deploy;
    window::App app{form, services, deploy};
    // A whole bet to enter: a row, digits, a multiple; without a row the entry enters nothing
    // and returns before any press.
    for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
        form.Combo1.addItem(row);
    form.Combo1.setListIndex(0);
    form.Text1.setText(u"1 3 5");
    form.Text4.setText(u"1");
    form.Text5.setText(u"1");
    for (int d = 0; d <= 9; ++d)
        form.Tww[static_cast<std::size_t>(d)].setText(FromAscii(std::to_string(100 + 40 * d) + ",300"));
    form.Tbt.setText(u"700,500");
    form.Tok.setText(u"800,600");

    const KeyCode codes[] = {XKeysymToKeycode(presser, XK_Control_L), XKeysymToKeycode(presser, XK_Alt_L),
                             XKeysymToKeycode(presser, XK_Pause)};
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> delayMs(20, 400);
    std::vector<double> reactionMs;
    int notStopped = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            Clock::time_point pressed;
            const int delay = delayMs(rng);
            std::thread user([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                pressed = Clock::now();
                for (KeyCode c : codes)
                    XTestFakeKeyEvent(presser, c, True, CurrentTime);
                for (int k = 2; k >= 0; --k)
                    XTestFakeKeyEvent(presser, codes[k], False, CurrentTime);
                XSync(presser, False);
            });
            const automation::EntryEnd end = automation::EnterBet(app, u"20240315-0755");
            const Clock::time_point aborted = Clock::now();
            user.join();
            if (end.stopReason.empty())
                ++notStopped;
            reactionMs.push_back(std::chrono::duration<double, std::milli>(aborted - pressed).count());
        }
    }
    XCloseDisplay(presser);
    std::sort(reactionMs.begin(), reactionMs.end());
    auto at = [&](double q) { return reactionMs[static_cast<std::size_t>(q * (reactionMs.size() - 1))]; };
    state.counters["presses"] = static_cast<double>(reactionMs.size());
    state.counters["not_stopped"] = notStopped;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = reactionMs.back();
}
BENCHMARK(BM_HotKeyToAbort)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
