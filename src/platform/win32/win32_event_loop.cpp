#include "platform/win32/win32_event_loop.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

namespace {
// Windows 10 1803 and later; the headers of older SDKs do not name it.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;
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
        loop->core_.runDue();
        return 0;
    }
    if (loop && message == WM_TIMECHANGE) {
        loop->core_.replanAll();
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

Win32EventLoop::Win32EventLoop() : core_([] { return EpochMs(); }, [this] { armWakeUp(); })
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

void Win32EventLoop::addTimer(Timer& timer)
{
    core_.add(timer);
}

void Win32EventLoop::armWakeUp()
{
    if (!waitable_)
        return;
    const auto next = core_.nextDueMs();
    if (!next) { // none counts, or a held loop: it wakes again at the release
        CancelWaitableTimer(waitable_);
        return;
    }
    const std::int64_t inMs = *next - EpochMs();
    LARGE_INTEGER due{};
    due.QuadPart = -(inMs > 0 ? inMs * 10000 : 1); // relative, in 100 ns units
    SetWaitableTimer(waitable_, &due, 0, nullptr, nullptr, FALSE);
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
    core_.runDue();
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
        core_.runDue();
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

} // namespace tessaly::platform::win32
