#pragma once
// Operator safety on Windows:
// - the stop hot key, registered for the whole desktop (RegisterHotKey) on a message-only window
//   of the window's thread: a press outside a bet entry arrives through the message loop as
//   WM_HOTKEY; a wait of the entry takes it from the thread's queue itself, running nothing else;
// - the window at a screen point: the top-level window there (WindowFromPoint, its root), named
//   by its window class and title.
// The fail-safe corner needs nothing of the platform: it is read from the pointer's position.

#include "platform/stop_key.h"
#include "platform/window_probe.h"

#include <memory>
#include <optional>
#include <string>

namespace tessaly::platform::win32 {

/// A chord in the form of the deployment's stopHotkey ("Ctrl+Alt+Pause"): the MOD_* flags and
/// the virtual key; none when a part is unknown. The key names are those of the other desktops
/// (Pause, Scroll_Lock, F1 ... F24, Escape, a letter or digit ...).
struct HotKeyChord
{
    unsigned int modifiers = 0;
    unsigned int vk = 0;
    friend bool operator==(const HotKeyChord&, const HotKeyChord&) = default;
};
std::optional<HotKeyChord> ParseHotKeyChord(const std::string& text);

class Win32StopKey final : public StopKey
{
public:
    struct Opened
    {
        std::unique_ptr<Win32StopKey> key; ///< empty when the chord cannot be registered
        std::string error;                 ///< then: why, in words for the user (UTF-8)
    };
    /// Must run on the window's thread: the presses arrive in its message queue.
    static Opened Open(const std::string& chord);
    ~Win32StopKey() override;
    Win32StopKey(const Win32StopKey&) = delete;
    Win32StopKey& operator=(const Win32StopKey&) = delete;

    /// The message-only window the presses are posted to (an HWND).
    void* window() const { return window_; }

private:
    explicit Win32StopKey(void* window) : window_(window) {}
    bool drain() override;
    void waitForPress(int ms) override;
    void* window_;
};

class Win32WindowProbe final : public WindowProbe
{
public:
    bool available() override { return true; }
    std::optional<TopWindow> topWindowAt(int x, int y) override;
    /// What GetGUIThreadInfo tells of the foreground thread and of ours: a menu in its modal loop
    /// or a window holding the mouse capture (a drag, a move or resize) takes the clicks.
    /// Windows has no keyboard grab of this kind.
    Grab grabHeld() override;
};

} // namespace tessaly::platform::win32
