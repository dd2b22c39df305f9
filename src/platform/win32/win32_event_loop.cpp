#include "platform/win32/win32_event_loop.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

namespace {
// Windows 10 1803 and later; the headers of older SDKs do not name it.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;
constexpr std::int64_t kOff = -1;
// Posted to the loop's window by the thread that waits for the next due tick.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"TessalyLoopWake";
} // namespace

struct WakeWindow
{
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
};

LRESULT CALLBACK WakeWindow::Proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && message == kWakeMessage) {
        // Also inside a modal loop that is not ours (a dialog's, a menu's, a window drag).
        loop->runDue();
        return 0;
    }
    if (loop && message == WM_TIMECHANGE) {
        loop->replanAll();
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

struct Win32EventLoop::Slot
{
    Timer* timer = nullptr;
    int phaseMs = kPhaseMs;
    std::int64_t dueMs = kOff; // kOff: not counting (disabled, or its handler runs)
    bool running = false;
    bool missed = false;
};

Win32EventLoop::Win32EventLoop()
{
    waitable_ =
        CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS);
    highResolution_ = waitable_ != nullptr;
    if (!waitable_) {
        waitable_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        timeBeginPeriod(1);
    }
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    // The due ticks reach the thread as a message to a window of ours, so that any message
    // loop on this thread runs them, not only run() and pumpEvents(). A hidden top-level window
    // rather than a message-only one: only top-level windows hear WM_TIMECHANGE.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WakeWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc); // fails harmlessly when a loop before this one registered it
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWindowClass, L"", WS_POPUP, 0, 0, 0,
                                  0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    HANDLE waitable = waitable_, stop = stop_;
    if (window && waitable && stop)
        waiter_ = std::thread([waitable, stop, window] {
            HANDLE handles[] = {stop, waitable};
            while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
                PostMessageW(window, kWakeMessage, 0, 0);
        });
}

Win32EventLoop::~Win32EventLoop()
{
    for (auto& slot : slots_)
        slot->timer->setRestartListener(nullptr);
    SetEvent(stop_);
    if (waiter_.joinable())
        waiter_.join();
    if (window_)
        DestroyWindow(static_cast<HWND>(window_));
    CloseHandle(stop_);
    if (!highResolution_)
        timeEndPeriod(1);
    if (waitable_)
        CloseHandle(waitable_);
    if (wake_)
        CloseHandle(wake_);
}

std::int64_t Win32EventLoop::NextDue(std::int64_t nowMs, int intervalMs, int phaseMs)
{
    return NextPhaseDue(nowMs, intervalMs, phaseMs);
}

void Win32EventLoop::addTimer(Timer& timer)
{
    auto slot = std::make_unique<Slot>();
    slot->timer = &timer;
    slot->phaseMs = kPhaseMs + kPhaseStepMs * static_cast<int>(slots_.size());
    Slot* raw = slot.get();
    timer.setRestartListener([this, raw] { schedule(*raw); });
    slots_.push_back(std::move(slot));
    schedule(*raw);
}

void Win32EventLoop::schedule(Slot& slot)
{
    slot.dueMs = kOff;
    if (slot.timer->enabled() && slot.timer->interval() > 0)
        slot.dueMs = NextDue(EpochMs(), slot.timer->interval(), slot.phaseMs);
    armWakeUp();
}

void Win32EventLoop::armWakeUp()
{
    std::int64_t next = kOff;
    for (const auto& slot : slots_)
        if (slot->dueMs != kOff && (next == kOff || slot->dueMs < next))
            next = slot->dueMs;
    if (next == kOff || holds_ > 0 || !waitable_) { // a held loop wakes again at the release
        if (waitable_)
            CancelWaitableTimer(waitable_);
        return;
    }
    const std::int64_t inMs = next - EpochMs();
    LARGE_INTEGER due{};
    due.QuadPart = -(inMs > 0 ? inMs * 10000 : 1); // relative, in 100 ns units
    SetWaitableTimer(waitable_, &due, 0, nullptr, nullptr, FALSE);
}

void Win32EventLoop::replanAll()
{
    for (auto& slot : slots_)
        if (slot->dueMs != kOff && !slot->running)
            schedule(*slot);
    armWakeUp();
}

void Win32EventLoop::runDue()
{
    if (holds_ > 0)
        return;
    // A wall clock set back (a resync) would leave every due time far ahead: planned again from
    // now, as the Qt loop does, when one lies more than its interval ahead.
    const std::int64_t now = EpochMs();
    for (auto& slot : slots_)
        if (slot->dueMs > 0 && slot->dueMs - now > slot->timer->interval() + slot->phaseMs)
            schedule(*slot);
    // By index: a handler may hand over further timers.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = *slots_[i];
        if (slot.dueMs == kOff || EpochMs() < slot.dueMs)
            continue;
        // A handler that lets events run never sees its own timer again until it has returned;
        // a tick that fell due meanwhile is delivered once, right after it returns.
        if (slot.running) {
            slot.missed = true;
            slot.dueMs = kOff;
            continue;
        }
        // The next tick is planned before the handler runs, as the phase demands.
        schedule(slot);
        slot.running = true;
        slot.timer->tick();
        slot.running = false;
        if (slot.missed) {
            slot.missed = false;
            if (slot.timer->enabled() && slot.timer->interval() > 0)
                slot.dueMs = 0; // at once; the phase goes on from there
        }
        if (holds_ > 0)
            break;
    }
    armWakeUp();
}

void Win32EventLoop::runPosted()
{
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty())
                return;
            event = std::move(posted_.front());
            posted_.pop_front();
        }
        event();
    }
}

bool Win32EventLoop::dispatchMessages()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = static_cast<int>(msg.wParam);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void Win32EventLoop::sleep(int ms)
{
    if (ms > 0)
        Sleep(static_cast<DWORD>(ms));
}

void Win32EventLoop::pumpEvents()
{
    dispatchMessages();
    runPosted();
    runDue();
}

void Win32EventLoop::post(std::function<void()> event)
{
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(event));
    }
    SetEvent(wake_);
}

int Win32EventLoop::run()
{
    quit_ = false;
    while (!quit_) {
        if (!dispatchMessages())
            break;
        runPosted();
        runDue();
        if (quit_)
            break;
        // The due ticks arrive as a message from the waiting thread (without one, from the
        // waitable timer itself).
        HANDLE handles[] = {wake_, waitable_};
        const DWORD count = waiter_.joinable() ? 1 : 2;
        MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return quitCode_;
}

void Win32EventLoop::quit(int code)
{
    quitCode_ = code;
    quit_ = true;
    SetEvent(wake_);
}

void Win32EventLoop::hold()
{
    ++holds_;
}

void Win32EventLoop::release()
{
    if (holds_ > 0 && --holds_ == 0)
        armWakeUp();
}

} // namespace tessaly::platform::win32
