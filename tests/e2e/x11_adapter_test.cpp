// The X11 adapters against a real X server: XTest moves, clicks and keys arrive at a window as
// the server's own events with the keycodes of its keyboard map, the pointer read-out follows,
// and the clipboard reader takes an owner's text and gives up on an owner that never answers.

#include "platform/x11/x11_clipboard.h"
#include "platform/x11/xtest_input.h"
#include "x_session.h"

#include <algorithm>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tessaly::platform::x11 {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the XTest input and the clipboard reader from the outside, through other clients of the
// same X server. ProbeWindow receives what the input adapter sends and turns it into readable
// lines, while ClipboardOwner plays the program that text was copied from and answers on its own
// thread. Each helper opens its own connection and syncs in its constructor, so it must be built
// before the adapter acts. The fixture skips its tests when there is no display.
class X11Adapters : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XInitThreads(); } // the fake owner answers on its own thread

    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
    }
    e2e::TestDisplay display_;
};

// A plain TEST without the fixture, so the error texts are checked even on a machine where no
// display can be had.
TEST(X11AdapterStart, SaysWhyWithoutADisplay)
{
    const auto noName = XTestInput::Open("");
    EXPECT_EQ(noName.input, nullptr);
    EXPECT_THAT(noName.error, HasSubstr("DISPLAY"));
    // No server is expected at display number 65000, so the open fails, and the message must name
    // the display that was tried.
    const auto unreachable = XTestInput::Open(":65000");
    EXPECT_EQ(unreachable.input, nullptr);
    EXPECT_THAT(unreachable.error, HasSubstr(":65000"));
    const auto clipboard = X11Clipboard::Open(":65000");
    EXPECT_EQ(clipboard.clipboard, nullptr);
    EXPECT_THAT(clipboard.error, HasSubstr(":65000"));
}

/// A plain window at the top left corner that keeps the keyboard focus and reports the
/// server's button and key events.
class ProbeWindow
{
public:
    ProbeWindow()
    {
        // A null name makes Xlib take the display from the DISPLAY variable.
        display_ = XOpenDisplay(nullptr);
        XSetWindowAttributes attributes{};
        // Keeps a window manager from moving, framing or delaying the window, so it really covers
        // 0,0 to 400,300 and the tests' clicks at 50,60 and 70,80 fall inside it.
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 300, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        // The server refuses the focus to a window that is not yet viewable, hence the mapping
        // first. The sync after it makes sure the focus is set before a test sends keys over
        // another connection.
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~ProbeWindow()
    {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    /// The events that arrived within the wait, as "press 1 at 50,60" / "key BackSpace" lines.
    std::vector<std::string> Events(std::size_t count)
    {
        // Returns as soon as count lines are there, so later events stay unread; after three
        // seconds it returns the fewer lines it has.
        std::vector<std::string> out;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            // XNextEvent would block without limit on an empty queue, so the wait is done by poll
            // in slices of 50 ms, after which the deadline is checked again.
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, 50);
                continue;
            }
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == ButtonPress || e.type == ButtonRelease) {
                if (e.type == ButtonPress)
                    pressTimes.push_back(e.xbutton.time);
                // Root coordinates are used because they can be compared directly with the
                // position given to moveTo.
                out.push_back(std::string(e.type == ButtonPress ? "press " : "release ") +
                              std::to_string(e.xbutton.button) + " at " + std::to_string(e.xbutton.x_root) +
                              "," + std::to_string(e.xbutton.y_root));
            } else if (e.type == KeyPress || e.type == KeyRelease) {
                // Group 0, level 0 is the key without modifiers, so the A key reads "a" whatever
                // is held down. A keycode without a name becomes "?".
                const char* name = XKeysymToString(XkbKeycodeToKeysym(display_, e.xkey.keycode, 0, 0));
                out.push_back(std::string(e.type == KeyPress ? "key " : "unkey ") + (name ? name : "?"));
            }
        }
        return out;
    }

    // Filled only while Events reads the queue, so a test has to call Events before it looks here.
    std::vector<Time> pressTimes; // the server's stamps of the presses seen

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(X11Adapters, ClicksAndKeysArriveAsTheServersEvents)
{
    auto opened = XTestInput::Open();
    ASSERT_NE(opened.input, nullptr) << opened.error;
    XTestInput& input = *opened.input;
    // The window must be up before the first move and click, or the events would go to whatever
    // lies below it.
    ProbeWindow probe;

    input.moveTo(50, 60);
    EXPECT_EQ(input.pointer(), (PointerPosition{50, 60}));
    input.leftClick();
    for (const int key : std::initializer_list<int>{kVkBack, kVkControl, kVkA, kVk0 + 6}) {
        input.keyDown(key);
        input.keyUp(key);
    }
    // Ten events: two for the click and two for each of the four keys. ElementsAre also checks
    // their order, so each release has to follow its own press.
    EXPECT_THAT(probe.Events(10), ElementsAre("press 1 at 50,60", "release 1 at 50,60", //
                                              "key BackSpace", "unkey BackSpace", "key Control_L",
                                              "unkey Control_L", "key a", "unkey a", "key 6", "unkey 6"));
    EXPECT_EQ(input.failures(), 0);
}

TEST_F(X11Adapters, TwoClicksInARowAreTwoStampsApart)
{
    auto opened = XTestInput::Open();
    ASSERT_NE(opened.input, nullptr) << opened.error;
    ProbeWindow probe;
    opened.input->moveTo(70, 80);
    opened.input->leftClick();
    opened.input->leftClick();
    // Two clicks make four events, and reading them is also what fills pressTimes for the checks
    // below.
    EXPECT_EQ(probe.Events(4).size(), 4u);
    ASSERT_EQ(probe.pressTimes.size(), 2u);
    // Presses of one millisecond would be one repeated event to a browser, not a double click.
    EXPECT_GT(probe.pressTimes[1], probe.pressTimes[0]);
}

TEST_F(X11Adapters, KeysItCannotMapSendNothing)
{
    auto opened = XTestInput::Open();
    ASSERT_NE(opened.input, nullptr) << opened.error;
    ProbeWindow probe;
    opened.input->keyDown(0x70); // F1 is no key of the program
    opened.input->keyUp(0x70);
    // A key that can be mapped serves as a marker. Events arrive in order, so anything sent for
    // 0x70 would come before "key 1" and break the comparison.
    opened.input->keyDown(kVk0 + 1);
    opened.input->keyUp(kVk0 + 1);
    EXPECT_THAT(probe.Events(2), ElementsAre("key 1", "unkey 1"));
    // The press and the release of the unmapped key each count as one failure.
    EXPECT_EQ(opened.input->failures(), 2);
}

/// Another client that owns the clipboard and answers conversion requests for `targets` only,
/// or never answers at all.
class ClipboardOwner
{
public:
    ClipboardOwner(std::string bytes, std::vector<std::string> targets) : bytes_(std::move(bytes))
    {
        display_ = XOpenDisplay(nullptr);
        // The window is never mapped; it is there to own the selection and to receive the requests
        // for it.
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        for (const std::string& t : targets)
            targets_.push_back(XInternAtom(display_, t.c_str(), False));
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // Once the sync returns, the server has handled the claim, so a read straight after the
        // constructor finds this owner.
        XSync(display_, False);
        // Started last, when all that Serve uses is set. From here until the join, the connection
        // belongs to that thread.
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClipboardOwner()
    {
        // The order matters: Serve notices the flag after at most one 20 ms poll when idle, and
        // only after the join may the window and connection it uses be closed.
        stop_ = true;
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    int requests() const { return requests_; }

private:
    void Serve()
    {
        while (!stop_) {
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, 20);
                continue;
            }
            XEvent e;
            XNextEvent(display_, &e);
            // Other events, such as the notice that the selection was lost, are read and dropped.
            if (e.type != SelectionRequest)
                continue;
            // Counted before the silent case leaves, so a test can see that a request came even
            // when no answer went out.
            ++requests_;
            if (targets_.empty())
                continue; // never answers
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // A property of None is the refusal. It stays that way unless the target is one this
            // owner offers, so the requestor can tell "not in this format" from silence.
            reply.xselection.property = None;
            if (std::find(targets_.begin(), targets_.end(), r.target) != targets_.end()) {
                // The text has to be stored on the requestor's window before the notification goes
                // out, because the requestor reads it on that signal. Format 8 means that the
                // length counts bytes, without a closing zero.
                XChangeProperty(display_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes_.data()),
                                static_cast<int>(bytes_.size()));
                reply.xselection.property = r.property;
            }
            // With an empty event mask the event goes to the client that created the requestor's
            // window.
            XSendEvent(display_, r.requestor, False, 0, &reply);
            XFlush(display_);
        }
    }

    std::string bytes_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0;
    std::vector<Atom> targets_;
    // Both are atomic because the test's thread and Serve use them at the same time.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

TEST_F(X11Adapters, ClipboardReadsTheOwnersText)
{
    auto opened = X11Clipboard::Open();
    ASSERT_NE(opened.clipboard, nullptr) << opened.error;
    {
        // Each owner lives in its own block, so it is gone before the next one claims the
        // clipboard. The same opened reader serves them all.
        ClipboardOwner owner("1,3,5,7,9\n", {"UTF8_STRING", "STRING"});
        EXPECT_EQ(opened.clipboard->text(), u"1,3,5,7,9\n");
    }
    {
        ClipboardOwner owner("计划 2,4", {"UTF8_STRING"});
        EXPECT_EQ(opened.clipboard->text(), u"计划 2,4");
    }
    {
        ClipboardOwner owner("caf\xe9", {"STRING"}); // an owner without UTF-8: Latin-1
        EXPECT_EQ(opened.clipboard->text(), u"café");
        // Two requests: the first format is refused, then STRING is asked for and answered. The
        // byte E9 is é in Latin-1 but would not be valid UTF-8 at the end of a text.
        EXPECT_EQ(owner.requests(), 2);
    }
    {
        ClipboardOwner owner("x", {"TEXT"}); // nothing the reader asks for
        // Refusals alone end in an empty text, not in an error.
        EXPECT_EQ(opened.clipboard->text(), u"");
    }
}

TEST_F(X11Adapters, ClipboardGivesUpOnAnOwnerThatNeverAnswers)
{
    auto opened = X11Clipboard::Open();
    ASSERT_NE(opened.clipboard, nullptr) << opened.error;
    ClipboardOwner silent("never", {});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened.clipboard->text(), u"");
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower limit shows that the reader really waited for an answer and did not give up at
    // once.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3s) << "the reader must not hang on a silent owner";
    // Silence is handled differently from a refusal: after the timeout no second format is asked
    // for, which would double the wait.
    EXPECT_EQ(silent.requests(), 1);
}

TEST_F(X11Adapters, ClipboardWithoutOwnerIsEmpty)
{
    auto opened = X11Clipboard::Open();
    ASSERT_NE(opened.clipboard, nullptr) << opened.error;
    {
        // The reader was opened before this owner appeared and outlives it, so it has to ask for
        // the current owner at the time of the read.
        ClipboardOwner gone("x", {"UTF8_STRING"});
    } // its window goes, and the ownership with it
    EXPECT_EQ(opened.clipboard->text(), u"");
}

} // namespace
} // namespace tessaly::platform::x11
