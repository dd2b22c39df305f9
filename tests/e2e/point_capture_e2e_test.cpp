// The point capture for real: the user's pointer moves over the sandbox's betting page in
// Chromium and F8 is pressed through XTest, the F8 grab of the root window hands the press to
// the capture, the boxes fill with the page's own centres of its buttons, and the next
// automatic period places the bet that the page then records.

#include "automation/point_capture.h"
#include "base/convert.h"
#include "cycle/cycle_loop.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_capture_keys.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/xtest_input.h"
#include "program/startup.h"
#include "support/sandbox_process.h"
#include "window/app.h"
#include "window/catalogue.h"
#include "x_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

// Xlib's macros (None, Bool, ...) last, after every header that might use those names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace tessaly::e2e {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Runs the point capture against a real Chromium and a real F8 grab, with the rest of the platform
// simulated. The fixture opens input and key grab on a test display, builds the app around them,
// starts the browser and waits until the sandbox serves the page's layout. The tests then act as
// the user through a separate X connection and tick the form's timers by hand, since the loop here
// ignores timers. Boxes are compared with the layout, and bets with the record the sandbox keeps.
// Two clocks are in play: waits use real time, while the app is handed the simulated clock.
class RealTimeLoop final : public platform::EventLoop
{
public:
    void addTimer(platform::Timer&) override {}
    // Really sleeps, because the browser is another process and needs wall-clock time to react.
    // Moving the simulated clock would give it none.
    void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void pumpEvents() override {}
    // A posted function is dropped, not queued, so nothing posted to this loop ever runs.
    void post(std::function<void()>) override {}
};

/// The user at the desk: a connection of its own that moves the pointer and presses keys.
class User
{
public:
    explicit User(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~User()
    {
        // The open may have failed, and XCloseDisplay must not be given a null display.
        if (d_)
            XCloseDisplay(d_);
    }
    bool ok() const { return d_ != nullptr; }
    void pointAt(int x, int y)
    {
        // Screen -1 means the screen the pointer is already on, and x and y are absolute there.
        // XSync then waits until the server has handled the move, so another connection that asks
        // for the pointer afterwards gets the new place.
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XSync(d_, False);
    }
    void press(KeySym sym)
    {
        // XTest sends keycodes, so the keysym is first looked up in the server's own keyboard map.
        const KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        // The release follows at once; a key left down would stay pressed on the server for
        // whatever comes next.
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XSync(d_, False);
    }

private:
    Display* d_;
};

class PointCaptureE2e : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp returns from it and keeps the test body from running, so the pointers
        // still null at this point are not touched.
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
        if (!OnPath("chromium"))
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
        auto input = platform::x11::XTestInput::Open(display_.name().c_str());
        ASSERT_NE(input.input, nullptr) << input.error;
        input_ = std::move(input.input);
        auto keys = platform::x11::X11CaptureKeys::Open(display_.name().c_str());
        ASSERT_NE(keys.keys, nullptr) << keys.error;
        keys_ = std::move(keys.keys);
        user_ = std::make_unique<User>(display_.name());
        ASSERT_TRUE(user_->ok());
        // The initialisers go by position and must keep the field order of Services. Input and
        // keys are dereferenced here, so both have to be open before this line.
        services_ = std::make_unique<platform::Services>(platform::Services{
            sim_.clock,     loop_,         sim_.http,  *input_,         sim_.windowing, sim_.clipboard,
            sim_.shell,     sim_.keystore, sim_.files, sim_.dialogs,    sim_.sound,     sim_.random,
            sim_.instance,  sim_.trace,    sim_.stop,  sim_.probe,      sim_.state,     sim_.marker,
            sim_.dataFiles, sim_.notifier, *keys_,     sim_.pointGuide, sim_.fileDialog});
        app_ = std::make_unique<window::App>(window::App{form_, *services_, deploy_});
        program::WireForm(*app_);
        window::SelectLottery(form_, deploy_.platformBaseUrl, 0);
        // The order matters: index 1 is 千位, which the betting test selects and the page records as
        // row 1.
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            form_.Combo1.addItem(row);
        form_.Combo1.setListIndex(0);

        browser_ = std::make_unique<Browser>(display_.name(), sandbox_.pageUrl("/desk"));
        ASSERT_TRUE(browser_->started());
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // bet_ starts as JSON null, so the loop runs until a good reply has filled it with an
        // object. A failed reply costs 100 ms before the next try.
        while (std::chrono::steady_clock::now() < deadline && !bet_.is_object()) {
            const testsupport::HttpReply reply = sandbox_.get("/bet/layout");
            if (reply.ok())
                bet_ = Json::parse(reply.body);
            else
                std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(bet_.is_object()) << "the page never published its layout";
        ASSERT_TRUE(sandbox_.post("/bet/reset").ok());
    }

    // The name must exist in the layout: operator[] on a const JSON object does not add a missing
    // key and requires it to be there.
    Json Point(const std::string& name) const { return bet_["points"][name]; }

    /// The capture's timer ticks (as the event loop would every 100 ms) until the step moves on.
    bool TickUntilStep(int step)
    {
        // The limit is three seconds of real time. Each round sleeps before it ticks, which gives
        // a key press time to cross from the X server. The simulated clock is not advanced here.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (form_.pointCapture.step != step && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            form_.Timer4.tick();
        }
        return form_.pointCapture.step == step;
    }

    /// Points at the page's point `name` and presses F8.
    void Take(const std::string& name, int nextStep)
    {
        const Json p = Point(name);
        user_->pointAt(p["x"].get<int>(), p["y"].get<int>());
        user_->press(XK_F8);
        // A failed ASSERT leaves only this helper; the calling test carries on, with the failure
        // recorded under the point's name.
        ASSERT_TRUE(TickUntilStep(nextStep)) << name;
    }

    static std::optional<window::ScreenPoint> Parse(const Text& t)
    {
        // "812,344" gives two parts and the point 812,344, and a fraction would be cut off by the
        // cast. An empty box or one with another number of parts gives nullopt.
        const auto parts = Split(t, u",");
        if (parts.size() != 2)
            return std::nullopt;
        const auto x = ToDouble(parts[0]);
        const auto y = ToDouble(parts[1]);
        if (!x || !y)
            return std::nullopt;
        return window::ScreenPoint{static_cast<int>(*x), static_cast<int>(*y)};
    }
    void ExpectNear(const Text& box, const std::string& name)
    {
        const auto got = Parse(box);
        ASSERT_TRUE(got) << name << ": " << ToUtf8(box);
        // Two pixels of difference are allowed on each axis: for a centre at 500, the box may hold
        // 498 to 502.
        EXPECT_LE(std::abs(got->x - Point(name)["x"].get<int>()), 2) << name;
        EXPECT_LE(std::abs(got->y - Point(name)["y"].get<int>()), 2) << name;
    }

    std::vector<std::string> BetRecord(std::size_t count)
    {
        // The count is of raw events, before the filtering below. When it is not reached in five
        // seconds, whatever has arrived is returned and the caller's comparison fails.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        std::vector<Json> events;
        while (std::chrono::steady_clock::now() < deadline) {
            events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
            if (events.size() >= count)
                break;
            std::this_thread::sleep_for(50ms);
        }
        // Reads once more after a pause, so that surplus events, such as a button clicked twice,
        // show up in the result instead of being missed.
        std::this_thread::sleep_for(300ms);
        events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
        std::vector<std::string> out;
        for (const Json& e : events) {
            // A click on digit 2 in row 1 becomes "digit 1/2", other clicks give their bare
            // target, and a bet gives its rows as compact JSON followed by the multiplier. Other
            // event types are left out.
            if (e["type"] == "click" && e["target"] == "digit")
                out.push_back("digit " + std::to_string(e["row"].get<int>()) + "/" +
                              std::to_string(e["digit"].get<int>()));
            else if (e["type"] == "click")
                out.push_back(e["target"].get<std::string>());
            else if (e["type"] == "bet")
                out.push_back("bet " + e["rows"].dump() + " x" + e["multiplier"].get<std::string>());
        }
        return out;
    }

    // Members are destroyed in reverse order: browser and app go first, then the services, then
    // the X connections, and the display they were opened on goes last.
    TestDisplay display_;
    testsupport::SandboxProcess sandbox_;
    platform::sim::SimPlatform sim_;
    RealTimeLoop loop_;
    std::unique_ptr<platform::x11::XTestInput> input_;
    std::unique_ptr<platform::x11::X11CaptureKeys> keys_;
    std::unique_ptr<User> user_;
    std::unique_ptr<platform::Services> services_;
    window::Form1 form_;
    window::Deployment deploy_;
    std::unique_ptr<window::App> app_;
    std::unique_ptr<Browser> browser_;
    Json bet_;
};

TEST_F(PointCaptureE2e, F8OverThePageFillsEveryBoxWithTheButtonsCentresAndTheNextPeriodBets)
{
    form_.Cmdqudian.click();
    int step = 0;
    // The step counts the points taken: digit 0 leads to step 1 and digit 9 to step 10, so the
    // three points after the loop lead to 11, 12 and 13.
    for (int d = 0; d <= 9; ++d)
        Take("r0d" + std::to_string(d), ++step);
    Take("r0d10", ++step);
    Take("multiplier", ++step);
    Take("bet", ++step);
    // The free point by resting there three seconds (on the capture's clock) instead of F8.
    user_->pointAt(Point("free")["x"].get<int>(), Point("free")["y"].get<int>());
    // This tick shows the capture the pointer's new place before the clock moves. The 3100 ms then
    // exceed the three seconds by a small margin.
    form_.Timer4.tick();
    sim_.clock.advance(3100);
    ASSERT_TRUE(TickUntilStep(++step));
    // The first digit of the second row is the last point; step -1 means that the capture has
    // ended.
    Take("r1d0", -1);

    for (int d = 0; d <= 9; ++d)
        ExpectNear(form_.Tww[static_cast<std::size_t>(d)].text(), "r0d" + std::to_string(d));
    // The boxes do not follow the order of capture: r0d10 is taken before the free point but lands
    // in box 11, and the free point in box 10.
    ExpectNear(form_.Tww[11].text(), "r0d10");
    ExpectNear(form_.Tbt.text(), "multiplier");
    ExpectNear(form_.Tok.text(), "bet");
    ExpectNear(form_.Tww[10].text(), "free");
    const int rowStep = Point("r1d0")["y"].get<int>() - Point("r0d0")["y"].get<int>();
    // The box holds the distance between two rows: with rows at y 300 and 340 it should read about
    // 40. Unreadable text counts as -100, which cannot pass for a downward step.
    EXPECT_LE(std::abs(ToInt16(form_.Texcha.text()).value_or(-100) - rowStep), 2);
    // The grab is given back: F8 now reaches nobody of ours.
    user_->press(XK_F8);
    // Gives a press time to arrive; without the wait an empty list would prove nothing.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(keys_->takePresses().empty());

    // The next automatic period, in the 千位 row, which needs the row step.
    ASSERT_TRUE(sandbox_.post("/bet/reset").ok());
    form_.Combo1.setListIndex(1);
    form_.Text1.setText(u"2 4 6");
    form_.Text4.setText(u"1");
    form_.Text5.setText(u"2");
    form_.Cmdzidong.click();
    LocalDateTime t = sim_.clock.now();
    // Sets the simulated clock to second 35.1 of its minute, so the single timer call below does
    // not depend on when the simulation started.
    t.second = 35, t.millisecond = 100;
    sim_.clock.set(t);
    cycle::Timer3_Timer(*app_);
    EXPECT_EQ(BetRecord(5), (std::vector<std::string>{"digit 1/2", "digit 1/4", "digit 1/6", "multiplier",
                                                      "bet", "bet [[],[2,4,6],[],[],[]] x2"}));
    EXPECT_TRUE(form_.betPlaced);
}

TEST_F(PointCaptureE2e, EscOnThePageCancelsAndRestoresTheOldPoints)
{
    form_.Tww[0].setText(u"1,2");
    form_.Tww[1].setText(u"3,4");
    form_.Cmdqudian.click();
    Take("r0d0", 1);
    // Shows that the first box really was overwritten, so that finding the old text after Esc
    // proves a restore. The second box had not been reached yet and must simply keep its text.
    EXPECT_NE(form_.Tww[0].text(), u"1,2");
    user_->press(XK_Escape);
    ASSERT_TRUE(TickUntilStep(-1));
    EXPECT_EQ(form_.Tww[0].text(), u"1,2");
    EXPECT_EQ(form_.Tww[1].text(), u"3,4");
}

} // namespace
} // namespace tessaly::e2e
