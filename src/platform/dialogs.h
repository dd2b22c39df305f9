#pragma once
// Modal message and input boxes, centred on the main window. Every implementation brackets each
// box with EventLoop::openModal() and closeModal(): the box runs the window's loop while it is
// open, and the handlers that must not act behind a box ask EventLoop::modalOpen().

#include "base/text.h"

#include <optional>

namespace tessaly::platform {

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Critical
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    /// Shows the message and returns when the user closed it.
    virtual void messageBox(const Text& prompt, const Text& title, MessageIcon icon) = 0;
    /// Empty when the user cancelled.
    virtual std::optional<Text> inputBox(const Text& prompt, const Text& title,
                                         const Text& defaultAnswer) = 0;
    /// A question with the buttons Yes and No: true for Yes. Where the box can be closed otherwise
    /// (Esc), that answers No, so every question puts its safe side on No.
    virtual bool yesNoBox(const Text& prompt, const Text& title) = 0;
};

} // namespace tessaly::platform
