#pragma once
// Message and input boxes on Windows. A message box is MessageBoxW; before it becomes active, a
// thread-local CBT hook asks the centring rule where it goes (the core's CentreMessageBoxProc
// does the maths) and moves it there.

#include "platform/dialogs.h"
#include "platform/windowing.h"

#include <functional>
#include <optional>

namespace tessaly::platform::win32 {

class Win32EventLoop;

class Win32Dialogs final : public Dialogs
{
public:
    /// Given the box's size when it is about to become active: its new rectangle, or none to
    /// leave it where the system put it.
    using Centring = std::function<std::optional<ScreenRect>(int width, int height)>;

    /// `owner`: the main window (an HWND, may be null). `loop`: held while a box is open, so
    /// that a box holds the cycle's marks; may be null.
    explicit Win32Dialogs(void* owner = nullptr, Win32EventLoop* loop = nullptr) : owner_(owner), loop_(loop)
    {}
    void setOwner(void* owner) { owner_ = owner; }
    void setCentring(Centring centring) { centring_ = std::move(centring); }

    void messageBox(const Text& prompt, const Text& title, MessageIcon icon) override;
    std::optional<Text> inputBox(const Text& prompt, const Text& title, const Text& defaultAnswer) override;
    bool yesNoBox(const Text& prompt, const Text& title) override;

private:
    void* owner_;
    Win32EventLoop* loop_;
    Centring centring_;
};

} // namespace tessaly::platform::win32
