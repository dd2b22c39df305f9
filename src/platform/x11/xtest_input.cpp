/*
 * Turns pointer moves, left clicks and key strokes into XTest requests on a display connection the
 * object owns from a successful Open until its destructor. Each request runs under an ErrorTrap,
 * and a trap that reports failure adds one to a shared counter instead of stopping the caller.
 * Moves and clicks also share a flag and the last release time, which decide whether a click must
 * first wait.
 */
#include "platform/x11/xtest_input.h"

#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <thread>

namespace tessaly::platform::x11 {
namespace {

/// The keyboard symbol of a virtual-key code; NoSymbol for codes the program never sends.
KeySym SymbolOf(int virtualKey)
{
    if (virtualKey == kVkBack)
        return XK_BackSpace;
    if (virtualKey == kVkControl)
        return XK_Control_L;
    if (virtualKey >= kVk0 && virtualKey <= kVk0 + 9)
        return XK_0 + (virtualKey - kVk0); // the main keyboard's digits, not the keypad's
    if (virtualKey >= kVkA && virtualKey <= kVkA + 25)
        return XK_a + (virtualKey - kVkA); // the key, not the character: A and a share it
    return NoSymbol;
}

// Only a null argument falls back to the environment; an empty string is returned as it is, and
// Open then refuses it before connecting.
std::string DisplayName(const char* displayName)
{
    if (displayName != nullptr)
        return displayName;
    const char* fromEnvironment = std::getenv("DISPLAY");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

} // namespace

XTestInput::Opened XTestInput::Open(const char* displayName)
{
    const std::string name = DisplayName(displayName);
    if (name.empty())
        return {nullptr, "没有图形显示（DISPLAY 未设置），无法模拟鼠标和键盘。"};
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return {nullptr, "无法连接图形显示 " + name + "，无法模拟鼠标和键盘。"};
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        // No XTestInput owns the connection yet, so this exit must close it itself.
        XCloseDisplay(display);
        return {nullptr, "图形显示 " + name + " 没有 XTEST 扩展，无法模拟鼠标和键盘。"};
    }
    return {std::unique_ptr<XTestInput>(new XTestInput(display)), {}};
}

XTestInput::~XTestInput()
{
    XCloseDisplay(display_);
}

void XTestInput::moveTo(int x, int y)
{
    ErrorTrap trap(display_);
    // The last argument is a delay in milliseconds, not a timestamp: CurrentTime is 0, so the
    // server acts without waiting.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    if (trap.failed())
        ++failures_;
    movedSinceClick_ = true;
}

void XTestInput::leftClick()
{
    // The flag starts true, so the first click never waits on the unset lastRelease_. After a
    // release at 10.0 ms, an unmoved click at 10.5 ms sleeps until 12.0 ms, while one at 15 ms
    // goes straight through.
    if (!movedSinceClick_)
        std::this_thread::sleep_until(lastRelease_ + kDoubleClickGap);
    ErrorTrap trap(display_);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    if (trap.failed())
        ++failures_;
    lastRelease_ = std::chrono::steady_clock::now();
    movedSinceClick_ = false;
}

void XTestInput::keyDown(int virtualKey)
{
    key(virtualKey, true);
}

void XTestInput::keyUp(int virtualKey)
{
    key(virtualKey, false);
}

void XTestInput::key(int virtualKey, bool press)
{
    const KeySym symbol = SymbolOf(virtualKey);
    // Looked up at every key: the keyboard map is the server's, and no code is hard-wired.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
    // XKeysymToKeycode also gives 0 for a symbol missing from the map, so both cases end here, and
    // a down and up pair counts two failures.
    if (code == 0) {
        ++failures_;
        return;
    }
    ErrorTrap trap(display_);
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    if (trap.failed())
        ++failures_;
}

PointerPosition XTestInput::pointer()
{
    ErrorTrap trap(display_);
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &buttons);
    if (trap.failed())
        ++failures_;
    return {rootX, rootY};
}

} // namespace tessaly::platform::x11
