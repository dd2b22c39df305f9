#include "platform/x11/x11_clipboard.h"

#include "platform/x11/x11_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <functional>
#include <optional>
#include <poll.h>

namespace tessaly::platform::x11 {

struct X11Clipboard::Atoms
{
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom incr = 0;
    Atom target = 0; // the property of our window the owner writes the text into
    Atom stamp = 0;  // a property touched only to learn the server's time
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxBytes = 1 << 20;

/// Waits for the first event that `wanted` accepts, until `deadline`. Other events of this
/// private connection are dropped.
std::optional<XEvent> WaitForEvent(Display* display, Clock::time_point deadline,
                                   const std::function<bool(const XEvent&)>& wanted)
{
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (wanted(event))
                return event;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

Text FromLatin1(const unsigned char* bytes, unsigned long count)
{
    Text out;
    out.reserve(count);
    for (unsigned long i = 0; i < count; ++i)
        out.push_back(static_cast<char16_t>(bytes[i]));
    return out;
}

} // namespace

X11Clipboard::Opened X11Clipboard::Open(const char* displayName, std::chrono::milliseconds deadline)
{
    std::string name = displayName != nullptr ? displayName : "";
    if (displayName == nullptr && std::getenv("DISPLAY") != nullptr)
        name = std::getenv("DISPLAY");
    if (name.empty())
        return {nullptr, "没有图形显示（DISPLAY 未设置），无法读取剪贴板。"};
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return {nullptr, "无法连接图形显示 " + name + "，无法读取剪贴板。"};
    // An unmapped window of our own receives the owner's answer.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    return {std::unique_ptr<X11Clipboard>(new X11Clipboard(display, window, deadline)), {}};
}

X11Clipboard::X11Clipboard(Display* display, unsigned long window, std::chrono::milliseconds deadline)
    : display_(display), window_(window), deadline_(deadline), atoms_(std::make_unique<Atoms>())
{
    atoms_->clipboard = XInternAtom(display_, "CLIPBOARD", False);
    atoms_->utf8 = XInternAtom(display_, "UTF8_STRING", False);
    atoms_->incr = XInternAtom(display_, "INCR", False);
    atoms_->target = XInternAtom(display_, "TESSALY_CLIPBOARD", False);
    atoms_->stamp = XInternAtom(display_, "TESSALY_TIMESTAMP", False);
}

X11Clipboard::~X11Clipboard()
{
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

Text X11Clipboard::text()
{
    const Clock::time_point deadline = Clock::now() + deadline_;
    ErrorTrap trap(display_);
    if (XGetSelectionOwner(display_, atoms_->clipboard) == None)
        return {};

    // The request carries a real server time, and the owner's answer repeats it: an answer
    // that comes too late for an earlier read is not taken for this one.
    XChangeProperty(display_, window_, atoms_->stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    const auto stamp = WaitForEvent(display_, deadline, [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.atom == atoms_->stamp;
    });
    if (!stamp)
        return {};
    const Time requestTime = stamp->xproperty.time;

    for (const Atom format : {atoms_->utf8, static_cast<Atom>(XA_STRING)}) {
        XDeleteProperty(display_, window_, atoms_->target);
        XConvertSelection(display_, atoms_->clipboard, format, atoms_->target, window_, requestTime);
        const auto answer = WaitForEvent(display_, deadline, [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.selection == atoms_->clipboard &&
                   e.xselection.target == format &&
                   (e.xselection.time == requestTime || e.xselection.time == CurrentTime);
        });
        if (!answer)
            return {}; // the owner did not answer in time
        if (answer->xselection.property == None)
            continue; // the owner cannot give this format

        Atom type = None;
        int bits = 0;
        unsigned long count = 0;
        unsigned long bytesLeft = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display_, window_, atoms_->target, 0, kMaxBytes / 4, True,
                                              AnyPropertyType, &type, &bits, &count, &bytesLeft, &data);
        Text result;
        // A text too large for one transfer (INCR) or larger than the cap is no plan.
        if (status == Success && data != nullptr && bits == 8 && type != atoms_->incr && bytesLeft == 0) {
            if (format == atoms_->utf8)
                result = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), count));
            else
                result = FromLatin1(data, count);
        }
        if (data != nullptr)
            XFree(data);
        return result;
    }
    return {};
}

} // namespace tessaly::platform::x11
