// The grab probe against a real X server: another client's pointer or keyboard grab is seen, a
// grab let go within the probe's short try is not, and probing takes neither the focus nor the
// clicks from the window that has them.

#include "platform/x11/x11_safety.h"
#include "platform/x11/xtest_input.h"
#include "x_session.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace tessaly::platform::x11 {
namespace {

using namespace std::chrono_literals;

class X11Grabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
        probe_ = X11WindowProbe::Open();
        ASSERT_NE(probe_, nullptr);
    }
    /// The helper process holding `device` ("pointer" or "keyboard"); what it said of its grab.
    std::string startHolder(const std::string& device)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe";
        holder_ = std::make_unique<e2e::ChildProcess>(
            std::vector<std::string>{TESSALY_X11_GRAB_HELPER, device}, std::vector<std::string>{}, fds[1]);
        close(fds[1]);
        std::string said;
        pollfd fd{fds[0], POLLIN, 0};
        char buffer[16];
        if (poll(&fd, 1, 5000) == 1) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            said.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        close(fds[0]);
        return said;
    }
    e2e::TestDisplay display_;
    std::unique_ptr<X11WindowProbe> probe_;
    std::unique_ptr<e2e::ChildProcess> holder_;
};

TEST_F(X11Grabs, AnotherClientsGrabIsSeenUntilItEnds)
{
    EXPECT_EQ(probe_->grabHeld(), Grab::Nothing);
    for (const auto& [device, grab] :
         {std::pair{"pointer", Grab::Pointer}, std::pair{"keyboard", Grab::Keyboard}}) {
        ASSERT_EQ(startHolder(device), "held\n") << device;
        EXPECT_EQ(probe_->grabHeld(), grab) << device;
        holder_.reset(); // the helper ends: the server lets its grab go
        EXPECT_EQ(probe_->grabHeld(), Grab::Nothing) << device;
    }
}

TEST_F(X11Grabs, AGrabLetGoWithinTheShortTryIsNotReported)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    std::thread release([other] {
        std::this_thread::sleep_for(30ms);
        XUngrabPointer(other, CurrentTime);
        XSync(other, False);
    });
    const Grab seen = probe_->grabHeld();
    release.join();
    XCloseDisplay(other);
    EXPECT_EQ(seen, Grab::Nothing);
}

TEST_F(X11Grabs, ProbingLeavesTheFocusAndTheClicksWithTheWindowThatHasThem)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | FocusChangeMask;
    const Window window =
        XCreateWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(d, window);
    XSync(d, False);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);

    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(probe_->grabHeld(), Grab::Nothing);
    auto input = XTestInput::Open();
    ASSERT_NE(input.input, nullptr) << input.error;
    input.input->moveTo(40, 50);
    input.input->leftClick();

    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    EXPECT_EQ(focus, window);
    // The click arrives; the only focus changes are the grab's own notices, never a real loss.
    bool pressed = false;
    int realFocusLosses = 0;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!pressed && std::chrono::steady_clock::now() < deadline) {
        if (XPending(d) == 0) {
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        pressed = pressed || e.type == ButtonPress;
        if (e.type == FocusOut && e.xfocus.mode == NotifyNormal)
            ++realFocusLosses;
    }
    EXPECT_TRUE(pressed);
    EXPECT_EQ(realFocusLosses, 0);
    XDestroyWindow(d, window);
    XCloseDisplay(d);
}

} // namespace
} // namespace tessaly::platform::x11
