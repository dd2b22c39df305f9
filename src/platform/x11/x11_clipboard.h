#pragma once
// The clipboard's text, read straight from the X server with a hard deadline.
//
// Reading the CLIPBOARD selection means asking its owner, another program, to convert it; an
// owner that never answers would hold the window's thread (a toolkit's reader waits 15 s). This
// reader gives up after its deadline (one second unless told otherwise) and then reports no text.
//
// The owner must be another client: a window of this process that owns the clipboard cannot
// answer while this thread waits, so that read would cost the full deadline. The toolkit's own
// clipboard knows such local content without asking the server.

#include "platform/clipboard.h"

#include <chrono>
#include <memory>
#include <string>

struct _XDisplay;

namespace tessaly::platform::x11 {

class X11Clipboard final : public Clipboard
{
public:
    struct Opened
    {
        std::unique_ptr<X11Clipboard> clipboard; ///< empty when there is no display
        std::string error;                       ///< then: why, in words for the user (UTF-8)
    };
    /// Connects to the display (nullptr: $DISPLAY) with a connection and a window of its own.
    static Opened Open(const char* displayName = nullptr,
                       std::chrono::milliseconds deadline = std::chrono::seconds(1));

    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    /// The text as UTF8_STRING (or Latin-1 STRING from an owner that offers no UTF-8); empty
    /// when the clipboard has no owner, the owner refuses or does not answer in time, or the
    /// text is larger than 1 MiB.
    Text text() override;

private:
    struct Atoms;
    X11Clipboard(_XDisplay* display, unsigned long window, std::chrono::milliseconds deadline);

    _XDisplay* display_;
    unsigned long window_;
    std::chrono::milliseconds deadline_;
    std::unique_ptr<Atoms> atoms_;
};

} // namespace tessaly::platform::x11
