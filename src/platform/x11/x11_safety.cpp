#include "platform/x11/x11_safety.h"

#include "platform/stop_chord.h"
#include "platform/x11/x11_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <chrono>
#include <deque>
#include <poll.h>
#include <thread>
#include <utility>

namespace tessaly::platform::x11 {
namespace {

Display* Connect(const char* displayName)
{
    return XOpenDisplay(displayName);
}

struct Chord
{
    unsigned int modifiers = 0;
    KeySym key = NoSymbol;
};

std::optional<Chord> ParseChord(const std::string& text)
{
    const auto read = ParseStopChord(text);
    if (!read)
        return std::nullopt;
    Chord chord;
    for (const auto& [modifier, mask] : {std::pair{kStopCtrl, ControlMask}, std::pair{kStopAlt, Mod1Mask},
                                         std::pair{kStopShift, ShiftMask}, std::pair{kStopSuper, Mod4Mask}}) {
        if (read->modifiers & modifier)
            chord.modifiers |= mask;
    }
    chord.key = XStringToKeysym(read->key.c_str());
    if (chord.key == NoSymbol)
        return std::nullopt;
    return chord;
}

std::string Utf8Property(Display* d, Window w, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string out;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes and a longer value is cut
    // there. A property of another type or format leaves the result empty.
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && format == 8)
        out.assign(reinterpret_cast<const char*>(data), items);
    if (data != nullptr)
        XFree(data);
    return out;
}

/// The client window of a top-level one: itself when it has WM_CLASS, else the first descendant
/// that has one (a window manager's frame holds the client inside).
std::optional<Window> ClientOf(Display* d, Window top)
{
    // The search goes level by level, so the window nearest the top wins. The cap of 256 visited
    // windows bounds the round trips to the server for a deep or crowded tree.
    std::deque<Window> queue{top};
    for (int visited = 0; !queue.empty() && visited < 256; ++visited) {
        const Window w = queue.front();
        queue.pop_front();
        XClassHint hint{};
        // Only the presence of the hint matters here, but Xlib allocates both strings, so they are
        // freed before returning.
        if (XGetClassHint(d, w, &hint) != 0) {
            XFree(hint.res_name);
            XFree(hint.res_class);
            return w;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
            // XQueryTree lists children from bottom to top; walking backwards queues A, B, C as C,
            // B, A.
            for (unsigned int i = count; i-- > 0;) // topmost first
                queue.push_back(children[i]);
            XFree(children);
        }
    }
    return std::nullopt;
}

} // namespace

// --- The stop hot key ------------------------------------------------------------------------

X11StopKey::Opened X11StopKey::Open(const std::string& chordText, const char* displayName)
{
    const auto chord = ParseChord(chordText);
    if (!chord)
        return {nullptr, StopChordUnknown(chordText)};
    Display* d = Connect(displayName);
    if (d == nullptr)
        return {nullptr, "无法连接图形显示，紧急停止键不可用。"};
    const int keycode = XKeysymToKeycode(d, chord->key);
    if (keycode == 0) {
        XCloseDisplay(d);
        return {nullptr, "键盘上没有紧急停止键 " + chordText + "。"};
    }
    const Window root = DefaultRootWindow(d);
    ErrorTrap trap(d);
    // The lock modifiers change the state the server reports: grab the chord with each of them.
    for (unsigned int locks : {0U, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
                               static_cast<unsigned int>(LockMask | Mod2Mask)})
        XGrabKey(d, keycode, chord->modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    if (trap.failed()) {
        XCloseDisplay(d);
        return {nullptr, StopChordTaken(chordText)};
    }
    return {std::unique_ptr<X11StopKey>(new X11StopKey(d, keycode)), {}};
}

X11StopKey::~X11StopKey()
{
    // The server drops a client's key grabs when its connection closes, so no separate ungrab is
    // needed.
    XCloseDisplay(display_);
}

int X11StopKey::fd() const
{
    return ConnectionNumber(display_);
}

// Reads everything pending, releases included, so that the descriptor goes quiet again. Several
// queued presses merge into one true.
bool X11StopKey::drain()
{
    bool pressed = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress && static_cast<int>(event.xkey.keycode) == keycode_)
            pressed = true;
    }
    return pressed;
}

void X11StopKey::dispatch()
{
    if (drain())
        pressed();
}

void X11StopKey::waitForPress(int ms)
{
    // In poll() on the hot key's connection alone: a press ends it at once, and no other event
    // runs meanwhile.
    pollfd p{fd(), POLLIN, 0};
    // Nothing is read here and the result is ignored: a press that ends the wait stays queued
    // until drain() takes it.
    poll(&p, 1, ms);
}

// --- The window at a point -------------------------------------------------------------------

std::unique_ptr<X11WindowProbe> X11WindowProbe::Open(const char* displayName)
{
    Display* d = Connect(displayName);
    return d == nullptr ? nullptr : std::unique_ptr<X11WindowProbe>(new X11WindowProbe(d));
}

X11WindowProbe::~X11WindowProbe()
{
    XCloseDisplay(display_);
}

Grab X11WindowProbe::grabHeld()
{
    const Window root = DefaultRootWindow(display_);
    const auto held = [](int status) { return status == AlreadyGrabbed || status == GrabFrozen; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGrabTryMs);
    for (;;) {
        ErrorTrap trap(display_);
        Grab found = Grab::Nothing;
        // No event mask and no confinement: while ours lasts, nothing is delivered to us, and the
        // pointer neither moves nor changes its look. Released before the reply is looked at.
        const int pointer =
            XGrabPointer(display_, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (pointer == GrabSuccess)
            XUngrabPointer(display_, CurrentTime);
        if (held(pointer)) {
            found = Grab::Pointer;
        } else {
            const int keyboard =
                XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            if (keyboard == GrabSuccess)
                XUngrabKeyboard(display_, CurrentTime);
            if (held(keyboard))
                found = Grab::Keyboard;
        }
        // The releases are done before the entry's next click or key is sent.
        XSync(display_, False);
        if (trap.failed())
            return Grab::Nothing;
        if (found == Grab::Nothing || std::chrono::steady_clock::now() >= until)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<TopWindow> X11WindowProbe::topWindowAt(int x, int y)
{
    // The windows examined belong to other programs and can vanish between two requests; the trap
    // turns the resulting X errors into an empty answer.
    ErrorTrap trap(display_);
    const Window root = DefaultRootWindow(display_);
    // Xlib demands these outputs, but translating from root to root leaves the point unchanged;
    // only the child is wanted.
    int localX = 0;
    int localY = 0;
    Window top = None;
    // The root's child that holds the point, the topmost in the stacking order: the top-level.
    if (!XTranslateCoordinates(display_, root, root, x, y, &localX, &localY, &top) || top == None)
        return std::nullopt;
    const auto client = ClientOf(display_, top);
    if (!client || trap.failed())
        return std::nullopt;
    TopWindow found;
    XClassHint hint{};
    if (XGetClassHint(display_, *client, &hint) != 0) {
        // Instance and class are joined by a dot, as in "xterm.XTerm"; the dot stays even if one
        // half is missing.
        found.windowClass = FromUtf8(std::string(hint.res_name ? hint.res_name : "") + "." +
                                     (hint.res_class ? hint.res_class : ""));
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    std::string title = Utf8Property(display_, *client, XInternAtom(display_, "_NET_WM_NAME", False),
                                     XInternAtom(display_, "UTF8_STRING", False));
    // Windows that set no _NET_WM_NAME, or an empty one, fall back to the older WM_NAME, accepted
    // in whatever type it has.
    if (title.empty())
        title = Utf8Property(display_, *client, XA_WM_NAME, AnyPropertyType);
    found.title = FromUtf8(title);
    if (trap.failed()) // the window went away while we looked
        return std::nullopt;
    return found;
}

// --- The dry run's marks ---------------------------------------------------------------------

namespace {
// Side of the square mark in pixels. The ring, the number's block and the centring are all
// computed from it.
constexpr int kMarkSize = 28;
}

std::unique_ptr<X11Marker> X11Marker::Open(const char* displayName)
{
    Display* d = Connect(displayName);
    return d == nullptr ? nullptr : std::unique_ptr<X11Marker>(new X11Marker(d));
}

X11Marker::~X11Marker()
{
    // The window exists only after the first show(), so a marker that was never shown has none to
    // destroy.
    if (window_ != 0)
        XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void X11Marker::show(int x, int y, int step)
{
    ErrorTrap trap(display_);
    const int screen = DefaultScreen(display_);
    // The window and its shape are built once and reused; later calls only move, raise and repaint
    // it.
    if (window_ == 0) {
        XSetWindowAttributes a{};
        a.override_redirect = True; // topmost, no frame, never takes the focus
        a.background_pixel = WhitePixel(display_, screen);
        a.border_pixel = BlackPixel(display_, screen);
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, kMarkSize, kMarkSize, 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWBorderPixel, &a);
        // Transparent to the pointer: no input region, so the mark never takes a click.
        XShapeCombineRectangles(display_, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        // A ring with the number in its hole: the page stays visible around and through it.
        const Pixmap mask = XCreatePixmap(display_, window_, kMarkSize, kMarkSize, 1);
        // A GC works only with drawables of the depth it was made for, so the one-bit mask needs
        // its own.
        GC gc = XCreateGC(display_, mask, 0, nullptr);
        // A new pixmap has undefined contents, so it is cleared to 0 (cut away) before the visible
        // parts are set to 1.
        XSetForeground(display_, gc, 0);
        XFillRectangle(display_, mask, gc, 0, 0, kMarkSize, kMarkSize);
        XSetForeground(display_, gc, 1);
        XSetLineAttributes(display_, gc, 4, LineSolid, CapRound, JoinRound);
        // The arc spans 2 to 25 and its 4-pixel line adds 2 on each side, so the ring just fits
        // the 28 pixels. Angles are in 1/64 degree.
        XDrawArc(display_, mask, gc, 2, 2, kMarkSize - 5, kMarkSize - 5, 0, 360 * 64);
        // The number's block is 12 by 12 pixels, from 8 to 20.
        XFillRectangle(display_, mask, gc, 8, 8, kMarkSize - 16, kMarkSize - 16);
        XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, mask, ShapeSet);
        XFreeGC(display_, gc);
        // The server has already taken the shape from the mask, so the pixmap can go.
        XFreePixmap(display_, mask);
    }
    // Centres the mark on the point: x = 100 puts the left edge at 86.
    XMoveWindow(display_, window_, x - kMarkSize / 2, y - kMarkSize / 2);
    XMapRaised(display_, window_);
    // The window must be mapped before the drawing below, since what is drawn into an unmapped
    // window is lost. That is also why each show() paints anew.
    XSync(display_, False);
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetForeground(display_, gc, WhitePixel(display_, screen));
    XFillRectangle(display_, window_, gc, 0, 0, kMarkSize, kMarkSize);
    XSetForeground(display_, gc, 0xD00000); // red on a TrueColor visual
    XSetLineAttributes(display_, gc, 4, LineSolid, CapRound, JoinRound);
    XDrawArc(display_, window_, gc, 2, 2, kMarkSize - 5, kMarkSize - 5, 0, 360 * 64);
    // Keeps the number within two digits for the small block: step 107 shows as 7.
    const std::string number = std::to_string(step % 100);
    XSetForeground(display_, gc, BlackPixel(display_, screen));
    // Shifts the start left by 3 pixels per character to centre the text roughly: "7" starts at
    // 11, "42" at 8.
    XDrawString(display_, window_, gc, kMarkSize / 2 - 3 * static_cast<int>(number.size()), kMarkSize / 2 + 4,
                number.c_str(), static_cast<int>(number.size()));
    XFreeGC(display_, gc);
    XFlush(display_);
    (void)trap.failed();
}

void X11Marker::hide()
{
    if (window_ == 0)
        return;
    // Unmapping keeps the window for the next show(). The flush sends the request now instead of
    // leaving it in Xlib's buffer with the mark still visible.
    XUnmapWindow(display_, window_);
    XFlush(display_);
}

} // namespace tessaly::platform::x11
