#pragma once
// Synthetic pointer and key input through the X server's XTest extension, and the pointer
// read-out in the same root-window pixels, so that calibration and clicks agree under display
// scaling (the toolkit's cursor position is in logical pixels there).

#include "platform/input.h"

#include <chrono>
#include <memory>
#include <string>

struct _XDisplay;

namespace tessaly::platform::x11 {

class XTestInput final : public Input
{
public:
    struct Opened
    {
        std::unique_ptr<XTestInput> input; ///< empty when the backend cannot work
        std::string error;                 ///< then: why, in words for the user (UTF-8)
    };
    /// Connects to the display (nullptr: $DISPLAY) and checks that it has the XTest extension.
    static Opened Open(const char* displayName = nullptr);

    ~XTestInput() override;
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    void moveTo(int x, int y) override;
    /// Two clicks in a row without a move between them make a double click. The server stamps
    /// events in whole milliseconds, and a browser takes two presses with the same stamp for one
    /// repeated event, not for a second click: the second press follows the first click's
    /// release by at least kDoubleClickGap.
    void leftClick() override;
    /// Backspace, Ctrl, the letters A .. Z and the digits 0 .. 9 of the main keyboard; a key the
    /// keyboard map does not have, or any other code, sends nothing.
    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    PointerPosition pointer() override;

    static constexpr std::chrono::microseconds kDoubleClickGap{2000};

    /// Requests the server refused, or keys that had no keycode, since the connection opened.
    int failures() const { return failures_; }

private:
    explicit XTestInput(_XDisplay* display) : display_(display) {}
    void key(int virtualKey, bool press);

    _XDisplay* display_;
    int failures_ = 0;
    bool movedSinceClick_ = true;
    std::chrono::steady_clock::time_point lastRelease_;
};

} // namespace tessaly::platform::x11
