#pragma once
// The desktop services of Windows around the point capture, the export and the dry run:
// - the capture's F8 and Esc, registered for the whole desktop (RegisterHotKey) on a
//   message-only window of the window's thread, only between grab() and release();
// - the save dialog (GetSaveFileNameW), owned by the main window;
// - notifications as a balloon of a tray icon (Shell_NotifyIconW), the icon there only while the
//   program runs;
// - the dry run's mark: a small topmost ring with the step's number that never takes a click or
//   the focus (a layered window transparent to the pointer), painted before show() returns.

#include "platform/capture_keys.h"
#include "platform/eventloop.h"
#include "platform/file_dialog.h"
#include "platform/marker.h"
#include "platform/notifier.h"

#include <memory>
#include <vector>

namespace tessaly::platform::win32 {

class Win32CaptureKeys final : public CaptureKeys
{
public:
    /// Must run on the window's thread; null when no window can be made for the keys.
    static std::unique_ptr<Win32CaptureKeys> Open();
    ~Win32CaptureKeys() override;
    Win32CaptureKeys(const Win32CaptureKeys&) = delete;
    Win32CaptureKeys& operator=(const Win32CaptureKeys&) = delete;

    /// A key another program registered is left to it; the other key is still taken.
    GrabbedKeys grab() override;
    void release() override;
    std::vector<CapturePress> takePresses() override;

    /// A press that the message loop dispatched to the keys' window (the hot key's id), with
    /// where the pointer was as it was dispatched.
    void pressed(unsigned long long id, PointerPosition at);

private:
    explicit Win32CaptureKeys(void* window) : window_(window) {}
    void* window_; // HWND
    bool take_ = false;
    bool cancel_ = false;
    // Down since its last press was taken: a further hot key of it is the key's repeat.
    bool takeHeld_ = false;
    bool cancelHeld_ = false;
    std::vector<CapturePress> presses_;
};

class Win32FileDialog final : public FileDialog
{
public:
    /// The dialog runs a message loop of its own: the timers go on behind it, and `loop` tells
    /// them a box is open, so nothing is entered into the page while the user picks a file.
    Win32FileDialog(void* owner, EventLoop& loop) : owner_(owner), loop_(loop) {}
    std::optional<Text> askSavePath(const Text& title, const Text& suggestedName,
                                    const Text& filter) override;

    /// The filter string of the dialog for a description such as "CSV (*.csv)": the description
    /// and the patterns in its brackets, each ended by a NUL, and a NUL at the end ("All files"
    /// when it names no pattern).
    static std::wstring FilterOf(const Text& filter);

private:
    void* owner_; // HWND
    EventLoop& loop_;
};

class Win32Notifier final : public Notifier
{
public:
    Win32Notifier() = default;
    ~Win32Notifier() override;
    Win32Notifier(const Win32Notifier&) = delete;
    Win32Notifier& operator=(const Win32Notifier&) = delete;
    /// False when the desktop has no notification area.
    bool notify(const Text& title, const Text& body) override;

private:
    void* window_ = nullptr; // HWND, made at the first notification
    bool added_ = false;
};

class Win32Marker final : public Marker
{
public:
    Win32Marker() = default;
    ~Win32Marker() override;
    Win32Marker(const Win32Marker&) = delete;
    Win32Marker& operator=(const Win32Marker&) = delete;
    void show(int x, int y, int step) override;
    void hide() override;

    static constexpr int kSize = 28;
    /// The mark's window (an HWND); null before the first show().
    void* window() const { return window_; }
    int step() const { return step_; }

private:
    void* window_ = nullptr;
    int step_ = 0;
};

} // namespace tessaly::platform::win32
