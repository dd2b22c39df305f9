// The point capture's keys on a real X server: a held F8 is one press however long the server
// repeats it, and a key another client holds leaves the other one to the capture.

#include "platform/x11/x11_capture_keys.h"
#include "x_session.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tessaly::platform::x11 {
namespace {

using namespace std::chrono_literals;

class X11CaptureKeysOnAServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
        auto opened = X11CaptureKeys::Open(display_.name().c_str());
        ASSERT_NE(opened.keys, nullptr) << opened.error;
        keys_ = std::move(opened.keys);
        user_ = XOpenDisplay(display_.name().c_str());
        ASSERT_NE(user_, nullptr);
        // The server's own repeat, as on a desktop: a key held past the delay repeats.
        XAutoRepeatOn(user_);
        XkbSetAutoRepeatRate(user_, XkbUseCoreKbd, 200, 30);
        XSync(user_, False);
    }
    void TearDown() override
    {
        keys_.reset();
        if (user_)
            XCloseDisplay(user_);
    }
    /// The user's key: down, held `holdFor`, up.
    void Hold(KeySym sym, std::chrono::milliseconds holdFor)
    {
        const KeyCode code = XKeysymToKeycode(user_, sym);
        XTestFakeKeyEvent(user_, code, True, CurrentTime);
        XSync(user_, False);
        std::this_thread::sleep_for(holdFor);
        XTestFakeKeyEvent(user_, code, False, CurrentTime);
        XSync(user_, False);
        std::this_thread::sleep_for(200ms);
    }
    int Count(CaptureKey wanted)
    {
        int n = 0;
        for (const CapturePress& p : keys_->takePresses())
            n += p.key == wanted;
        return n;
    }

    e2e::TestDisplay display_;
    std::unique_ptr<X11CaptureKeys> keys_;
    Display* user_ = nullptr;
};

TEST_F(X11CaptureKeysOnAServer, AHeldF8IsOnePressAndTheNextPressIsAnother)
{
    const GrabbedKeys grabbed = keys_->grab();
    ASSERT_TRUE(grabbed.take);
    ASSERT_TRUE(grabbed.cancel);
    // Polled as the capture's timer does, while the key repeats.
    int takes = 0;
    const KeyCode f8 = XKeysymToKeycode(user_, XK_F8);
    XTestFakeKeyEvent(user_, f8, True, CurrentTime);
    XSync(user_, False);
    for (int i = 0; i < 15; ++i) {
        std::this_thread::sleep_for(100ms);
        takes += Count(CaptureKey::Take);
    }
    XTestFakeKeyEvent(user_, f8, False, CurrentTime);
    XSync(user_, False);
    std::this_thread::sleep_for(200ms);
    takes += Count(CaptureKey::Take);
    EXPECT_EQ(takes, 1) << "one F8 held 1.5 s took several points";
    Hold(XK_F8, 50ms);
    EXPECT_EQ(Count(CaptureKey::Take), 1) << "a press after the release is a point of its own";
}

TEST_F(X11CaptureKeysOnAServer, APressKeepsWhereThePointerWasWhenItWasPressed)
{
    ASSERT_TRUE(keys_->grab().take);
    const Window root = DefaultRootWindow(user_);
    XWarpPointer(user_, None, root, 0, 0, 0, 0, 120, 340);
    XSync(user_, False);
    Hold(XK_F8, 20ms);
    // The user has moved on before the capture reads the press.
    XWarpPointer(user_, None, root, 0, 0, 0, 0, 400, 90);
    XSync(user_, False);
    const std::vector<CapturePress> presses = keys_->takePresses();
    ASSERT_EQ(presses.size(), 1U);
    EXPECT_EQ(presses[0].key, CaptureKey::Take);
    EXPECT_EQ(presses[0].at, (PointerPosition{120, 340}));
}

TEST_F(X11CaptureKeysOnAServer, AnF8HeldByAnotherProgramLeavesEscToTheCapture)
{
    // A hot-key program owns F8 already.
    Display* other = XOpenDisplay(display_.name().c_str());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_F8), AnyModifier, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    const GrabbedKeys grabbed = keys_->grab();
    EXPECT_FALSE(grabbed.take);
    EXPECT_TRUE(grabbed.cancel);
    Hold(XK_Escape, 20ms);
    EXPECT_EQ(Count(CaptureKey::Cancel), 1) << "Esc was lost with F8";
    keys_->release();
    XCloseDisplay(other);
}

} // namespace
} // namespace tessaly::platform::x11
