#pragma once
// Operator safety on X11, each on a display connection of its own so that it never takes or
// runs the toolkit's events:
// - the stop hot key, grabbed on the root window with every lock-modifier variant (Caps Lock,
//   Num Lock), so it works whatever window has the focus;
// - the window at a screen point: the top-level window there and its client's WM_CLASS and
//   _NET_WM_NAME (WM_NAME where that is missing);
// - a grab held by any client: X tells it only by refusing a grab of our own (AlreadyGrabbed),
//   so the probe grabs the pointer and then the keyboard on the root and lets go at once;
// - the dry run's marks: a small override-redirect window with the step's number, drawn at once.

#include "platform/marker.h"
#include "platform/stop_key.h"
#include "platform/window_probe.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace tessaly::platform::x11 {

class X11StopKey final : public StopKey
{
public:
    struct Opened
    {
        std::unique_ptr<X11StopKey> key; ///< empty when the chord cannot be grabbed
        std::string error;               ///< then: why, in words for the user (UTF-8)
    };
    /// `chord`: modifiers and one key joined by '+' ("Ctrl+Alt+Pause"); the modifiers are Ctrl,
    /// Alt, Shift and Super, the key an X key name (Pause, F12, Scroll_Lock ...).
    static Opened Open(const std::string& chord, const char* displayName = nullptr);
    ~X11StopKey() override;
    X11StopKey(const X11StopKey&) = delete;
    X11StopKey& operator=(const X11StopKey&) = delete;

    /// The connection's socket: readable when a press may have arrived (for the toolkit's
    /// socket notifier, which then calls dispatch()).
    int fd() const;
    /// Reads what arrived; each press runs the handler.
    void dispatch();

private:
    X11StopKey(_XDisplay* display, int keycode) : display_(display), keycode_(keycode) {}
    /// Takes the pending events off the connection; true when the chord was pressed.
    bool drain() override;
    void waitForPress(int ms) override;
    _XDisplay* display_;
    int keycode_;
};

class X11WindowProbe final : public WindowProbe
{
public:
    static std::unique_ptr<X11WindowProbe> Open(const char* displayName = nullptr);
    ~X11WindowProbe() override;
    X11WindowProbe(const X11WindowProbe&) = delete;
    X11WindowProbe& operator=(const X11WindowProbe&) = delete;

    bool available() override { return true; }
    std::optional<TopWindow> topWindowAt(int x, int y) override;
    /// Tries for up to `kGrabTryMs` while a grab is refused: a popup just closing lets go within
    /// it. The probe's own grab lasts one round trip and selects no events.
    Grab grabHeld() override;
    static constexpr int kGrabTryMs = 100;

private:
    explicit X11WindowProbe(_XDisplay* display) : display_(display) {}
    _XDisplay* display_;
};

class X11Marker final : public Marker
{
public:
    static std::unique_ptr<X11Marker> Open(const char* displayName = nullptr);
    ~X11Marker() override;
    X11Marker(const X11Marker&) = delete;
    X11Marker& operator=(const X11Marker&) = delete;

    void show(int x, int y, int step) override;
    void hide() override;

private:
    explicit X11Marker(_XDisplay* display) : display_(display) {}
    _XDisplay* display_;
    unsigned long window_ = 0;
};

} // namespace tessaly::platform::x11
