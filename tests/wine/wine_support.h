#pragma once
// What the Wine tests share: the environment the script passes, the helper program, and a small
// Win32 window that counts the input it receives.

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tessaly::winetest {

/// An environment variable, or empty.
std::wstring Env(const wchar_t* name);
/// The folder of the running test program.
std::wstring ProgramDir();
/// A name unique to this process and call, for mutexes, events and registry keys.
std::wstring UniqueName(const wchar_t* stem);

/// How long a test waits for another process to reach a point it signals (ready, a window shown,
/// its end): generous, since a loaded machine may take seconds to start a Wine process, and
/// nothing a test checks is the time this took.
inline constexpr DWORD kOtherProcessMs = 60'000;

/// tessaly_wine_helper.exe beside the tests, started with its arguments.
class Helper
{
public:
    explicit Helper(const std::vector<std::wstring>& arguments);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool started() const { return process_ != nullptr; }
    /// Whether its process still runs.
    bool running() const;
    /// Waits until the helper signalled that it is ready (its event "<name>.ready"); false when
    /// it ended first or gave no sign within `ms`, which it then tells on the standard error.
    bool waitReady(DWORD ms = kOtherProcessMs);
    /// Tells the helper to end (its event "<name>.quit") and waits for it; its exit code.
    std::optional<DWORD> finish(DWORD ms = kOtherProcessMs);
    /// Ends it at once, as a crash would.
    void kill();
    const std::wstring& name() const { return name_; }

private:
    std::wstring name_;
    std::wstring mode_;
    HANDLE process_ = nullptr;
    HANDLE ready_ = nullptr;
    HANDLE quit_ = nullptr;
};

/// Runs the thread's pending messages for about `ms` milliseconds, or until `done` holds.
template <typename Done> bool PumpUntil(Done done, DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

/// A Unix path as Wine's drive Z: names it.
std::wstring WindowsPath(const std::string& unixPath);

/// Zephrin.exe (`exe`, a Unix path of the build tree) copied into a fresh folder of its own with
/// the zephrin.ini a test gives and a settings file of the first lottery, so that the start-up
/// asks nothing, and started there. At the end the program is ended if it still runs, and the
/// folder removed.
class ZephrinInItsFolder
{
public:
    explicit ZephrinInItsFolder(const char* exe);
    ~ZephrinInItsFolder();
    ZephrinInItsFolder(const ZephrinInItsFolder&) = delete;
    ZephrinInItsFolder& operator=(const ZephrinInItsFolder&) = delete;

    const std::wstring& dir() const { return dir_; }
    /// Makes the folder and starts the program in it; false when a step failed.
    bool start(const std::string& ini);
    /// Its visible main window, waited for; null when none showed within kOtherProcessMs.
    HWND waitForWindow();
    /// Closes the window (when there is one) and waits kOtherProcessMs for the program's end: its
    /// exit code. None when it did not end; then it is ended at once.
    std::optional<DWORD> close(HWND window);

private:
    std::string exe_;
    std::wstring dir_;
    PROCESS_INFORMATION process_{};
};

/// A top-level window that records the clicks and keys it receives.
class CountingWindow
{
public:
    struct Click
    {
        POINT screen{};
        bool down = false;
    };
    struct Key
    {
        int vk = 0;
        bool down = false;
        bool ctrlHeld = false;
    };

    CountingWindow(int x, int y, int width, int height, const wchar_t* title = L"Tessaly test window");
    ~CountingWindow();
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    /// Brings it to the front with the keyboard focus.
    bool activate();
    std::vector<Click> clicks;
    std::vector<Key> keys;
    std::wstring chars;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

} // namespace tessaly::winetest
