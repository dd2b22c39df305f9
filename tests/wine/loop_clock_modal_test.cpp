// Win32EventLoop against a wall clock that steps back (the clock label's resync), a modal loop
// that is not ours (a dialog, a menu) while the marks fall due, and its sleep, hold and missed
// ticks.
#include "platform/timer.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_text.h"
#include "wine/wine_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

class CountTimer final : public Timer
{
public:
    CountTimer(int intervalMs, std::function<void()> handler)
        : interval_(intervalMs), handler_(std::move(handler))
    {}
    int interval() const override { return interval_; }
    bool enabled() const override { return true; }
    void tick() override
    {
        ++ticks;
        if (handler_)
            handler_();
    }
    void setRestartListener(std::function<void()> listener) override { listener_ = std::move(listener); }
    int ticks = 0;

private:
    int interval_;
    std::function<void()> handler_;
    std::function<void()> listener_;
};

// Needs libfaketime in the wine process (scripts/wine-tests.sh runs this test once more under
// it): TESSALY_ROUGH_FAKETIME_FILE names the offset file that the test rewrites to step the wall
// clock back by 20 s.
TEST(LoopClockModal, TicksGoOnAfterTheWallClockStepsBack)
{
    const std::wstring file = winetest::Env(L"TESSALY_ROUGH_FAKETIME_FILE");
    if (file.empty())
        GTEST_SKIP() << "run under libfaketime by scripts/wine-tests.sh";
    auto setOffset = [&](const char* offset) {
        std::ofstream(std::filesystem::path(file), std::ios::trunc) << offset << "\n";
    };
    setOffset("+0");
    Win32EventLoop* running = nullptr;
    long long steppedAt = 0;
    int ticksAtStep = 0;
    CountTimer* t = nullptr;
    CountTimer timer(500, [&] {
        if (t->ticks == 3) {
            const long long before = EpochMs();
            setOffset("-20");
            Sleep(50);
            std::cout << "wall clock stepped from " << before << " to " << EpochMs() << "\n";
            steppedAt = static_cast<long long>(GetTickCount64());
            ticksAtStep = t->ticks;
        }
    });
    t = &timer;
    Win32EventLoop loop;
    running = &loop;
    loop.addTimer(timer);
    // Runs for 6 s of real time, whatever the wall clock says.
    HANDLE stop = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    LARGE_INTEGER due{};
    due.QuadPart = -60'000'000; // 6 s relative
    SetWaitableTimer(stop, &due, 0, nullptr, nullptr, FALSE);
    std::thread([&] {
        WaitForSingleObject(stop, INFINITE);
        loop.post([&] { running->quit(); });
    }).detach();
    loop.run();
    setOffset("+0");
    ASSERT_GT(steppedAt, 0) << "the clock was never stepped";
    const int after = timer.ticks - ticksAtStep;
    std::cout << "ticks in the ~4 s after the step: " << after << "\n";
    EXPECT_GE(after, 6) << "the timers stall until the wall clock is back where it was";
    CloseHandle(stop);
}

// A dialog's own modal loop (any system dialog, or a message box that does not go through the
// dialogs adapter) runs for 3 s while a 500 ms timer is due: the marks must keep coming.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SetTimer(dialog, 1, 3000, nullptr);
        return TRUE;
    }
    if (msg == WM_TIMER) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

TEST(LoopClockModal, TicksKeepComingWhileAModalLoopThatIsNotOursRuns)
{
    Win32EventLoop* running = nullptr;
    CountTimer timer(500, nullptr);
    Win32EventLoop loop;
    running = &loop;
    loop.addTimer(timer);
    int during = -1;
    long long took = 0;
    loop.post([&] {
        // A dialog template in memory: no resource file.
        alignas(4) unsigned char buffer[64]{};
        auto* t = reinterpret_cast<DLGTEMPLATE*>(buffer);
        t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        t->cx = 100;
        t->cy = 40;
        const int before = timer.ticks;
        const long long t0 = EpochMs();
        DialogBoxIndirectW(GetModuleHandleW(nullptr), t, nullptr, &DialogProc);
        took = EpochMs() - t0;
        during = timer.ticks - before;
        running->quit();
    });
    loop.run();
    std::cout << "modal loop took " << took << " ms, ticks during it: " << during << "\n";
    ASSERT_GE(took, 2500) << "the dialog did not run its loop";
    EXPECT_GE(during, 4) << "no tick at all while a modal loop that is not the box's runs";
}

} // namespace
} // namespace tessaly::platform::win32

namespace tessaly::platform::win32 {
namespace {

// Sleep runs nothing (a tick or an event posted from another thread waits), a tick missed by a
// long handler arrives once, a hold lets one tick through after its release.
TEST(LoopClockModal, SleepHoldAndLongHandlersGiveOneLateTickAndRunNothingMeanwhile)
{
    Win32EventLoop* running = nullptr;
    std::vector<long long> at;
    bool postedRan = false, postedDuringSleep = false;
    int phase = 0;
    CountTimer* self = nullptr;
    CountTimer timer(500, [&] {
        at.push_back(EpochMs());
        if (self->ticks == 2) {
            std::thread([&] {
                Sleep(100);
                running->post([&] { postedRan = true; });
            }).detach();
            running->sleep(1600); // three marks pass
            postedDuringSleep = postedRan;
            phase = 1;
        } else if (self->ticks == 5) {
            running->hold();
            const long long until = EpochMs() + 1600;
            while (EpochMs() < until) {
                running->pumpEvents();
                Sleep(5);
            }
            running->release();
            phase = 2;
        } else if (self->ticks == 8) {
            running->quit();
        }
    });
    self = &timer;
    Win32EventLoop loop;
    running = &loop;
    loop.addTimer(timer);
    loop.run();
    ASSERT_EQ(at.size(), 8u);
    EXPECT_FALSE(postedDuringSleep) << "an event ran inside sleep";
    EXPECT_TRUE(postedRan);
    for (std::size_t i = 1; i < at.size(); ++i)
        std::cout << "tick " << i + 1 << " +" << at[i] - at[i - 1] << " ms\n";
    // After the sleep: one late tick at once (tick 3), then aligned (tick 4).
    EXPECT_GE(at[2] - at[1], 1600);
    EXPECT_LT(at[2] - at[1], 1700) << "the missed tick comes at once";
    EXPECT_LE(at[3] - at[2], 500);
    // The hold at tick 5: one tick right after its release.
    EXPECT_GE(at[5] - at[4], 1600);
    EXPECT_LT(at[5] - at[4], 1700);
}

} // namespace
} // namespace tessaly::platform::win32
