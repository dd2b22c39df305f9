#pragma once
// The clipboard's text on Windows (CF_UNICODETEXT).

#include "platform/clipboard.h"

namespace tessaly::platform::win32 {

class Win32Clipboard final : public Clipboard
{
public:
    /// Another program may hold the clipboard open for a moment: opening it is tried
    /// `attempts` times, `pauseMs` apart, before the text counts as absent. Once open, the read
    /// is given `deadlineMs` more (an owner that renders on request may hang): the whole read
    /// returns within attempts * pauseMs + deadlineMs.
    explicit Win32Clipboard(int attempts = 10, int pauseMs = 20, int deadlineMs = 300)
        : attempts_(attempts), pauseMs_(pauseMs), deadlineMs_(deadlineMs)
    {}
    Text text() override;

private:
    int attempts_;
    int pauseMs_;
    int deadlineMs_;
};

} // namespace tessaly::platform::win32
