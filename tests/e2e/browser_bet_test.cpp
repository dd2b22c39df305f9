// The bet entry and the plan copy for real: the XTest backend clicks and types into the
// sandbox's betting page in Chromium, the plan page fills the X clipboard, and the page's own
// record of what it received must match each case exactly.

#include "automation/bet_entry.h"
#include "automation/click_map.h"
#include "automation/plan_copy.h"
#include "base/convert.h"
#include "platform/posix/state_store.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_safety.h"
#include "platform/x11/xtest_input.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "safety/window_guard.h"
#include "support/sandbox_process.h"
#include "window/app.h"
#include "x_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
// Xlib last: its macros (None, Bool ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tessaly::e2e {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

/// The waits of the entry are real here: the page needs them, and they are what the user gets.
class RealTimeLoop final : public platform::EventLoop
{
public:
    void addTimer(platform::Timer&) override {}
    void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void pumpEvents() override {}
    void post(std::function<void()>) override {}
};

/// The plan tool's side of its bargain with the program: the plan is on the clipboard by the
/// time the program reads it, 300 ms after its double click. The stand-in tool, a page in
/// Chromium, may take longer on a loaded machine, so a read asks again (for a minute at most)
/// until the clipboard holds a text, as the program's read would have found it from a tool that
/// keeps the bargain.
class PlanToolClipboard final : public platform::Clipboard
{
public:
    explicit PlanToolClipboard(platform::Clipboard& inner) : inner_(inner) {}
    Text text() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        Text text = inner_.text();
        while (text.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            text = inner_.text();
        }
        return text;
    }

private:
    platform::Clipboard& inner_;
};

Text PointText(const Json& point)
{
    return FromAscii(std::to_string(point["x"].get<int>()) + "," + std::to_string(point["y"].get<int>()));
}

class BrowserBet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
        if (!OnPath("chromium"))
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
        auto input = platform::x11::XTestInput::Open(display_.name().c_str());
        ASSERT_NE(input.input, nullptr) << input.error;
        input_ = std::move(input.input);
        auto clipboard = platform::x11::X11Clipboard::Open(display_.name().c_str());
        ASSERT_NE(clipboard.clipboard, nullptr) << clipboard.error;
        clipboard_ = std::move(clipboard.clipboard);
        planTool_ = std::make_unique<PlanToolClipboard>(*clipboard_);
        // Operator safety for real: the hot key grabbed on the display, the window under a point,
        // the journal in a private state folder, the dry run's marks on the screen.
        auto stopKey = platform::x11::X11StopKey::Open("Ctrl+Alt+Pause", display_.name().c_str());
        ASSERT_NE(stopKey.key, nullptr) << stopKey.error;
        stopKey_ = std::move(stopKey.key);
        probe_ = platform::x11::X11WindowProbe::Open(display_.name().c_str());
        marker_ = platform::x11::X11Marker::Open(display_.name().c_str());
        ASSERT_TRUE(probe_ && marker_);
        state_ = std::make_unique<platform::posix::PosixStateStore>((stateDir_.path() / "zephrin").string());
        services_ = std::make_unique<platform::Services>(
            platform::Services{sim_.clock, loop_, sim_.http, *input_, sim_.windowing, *planTool_, sim_.shell,
                               sim_.keystore, sim_.files, sim_.dialogs, sim_.sound, sim_.random,
                               sim_.instance, sim_.trace, *stopKey_, *probe_, *state_, *marker_});
        app_ = std::make_unique<window::App>(window::App{form_, *services_, deploy_});
        automation::WireAutomation(*app_);

        browser_ = std::make_unique<Browser>(display_.name(), sandbox_.pageUrl("/desk"));
        ASSERT_TRUE(browser_->started());
        bet_ = WaitForLayout("bet");
        plan_ = WaitForLayout("plan");
        ASSERT_TRUE(bet_.is_object() && plan_.is_object()) << "the page never published its layout";
        Calibrate();
        ASSERT_TRUE(sandbox_.post("/bet/reset").ok());
    }

    /// The click map as the user would type it from the page's points.
    void Calibrate()
    {
        const Json& p = bet_["points"];
        for (int d = 0; d <= 9; ++d)
            form_.Tww[static_cast<std::size_t>(d)].setText(PointText(p["r0d" + std::to_string(d)]));
        form_.Tww[10].setText(PointText(p["free"]));
        form_.Tww[11].setText(PointText(p["r0d10"]));
        form_.Tbt.setText(PointText(p["multiplier"]));
        form_.Tok.setText(PointText(p["bet"]));
        form_.Twj.setText(PointText(plan_["points"]["plan"]));
        // The row distance: the same digit in the 千位 row and in the 万位 row.
        form_.Texcha.setText(FormatInt(p["r1d0"]["y"].get<int>() - p["r0d0"]["y"].get<int>()));
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            form_.Combo1.addItem(row);
        form_.Combo1.setListIndex(0);
    }

    Json WaitForLayout(const std::string& part)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const testsupport::HttpReply reply = sandbox_.get("/" + part + "/layout");
            if (reply.ok())
                return Json::parse(reply.body);
            std::this_thread::sleep_for(100ms);
        }
        return Json();
    }

    /// The record once it holds `count` events (a minute at most: Chromium on a loaded machine
    /// may post them seconds late), and a little longer, so that an event too many would show too.
    std::vector<Json> Record(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::vector<Json> events;
        while (std::chrono::steady_clock::now() < deadline) {
            events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
            if (events.size() >= count)
                break;
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(300ms);
        return Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
    }

    /// One line per event: "click digit 2/1 at 149,115", "key Backspace in multiplier",
    /// "bet [[],[],[1,3,5,7,9],[],[]] x6".
    static std::vector<std::string> Lines(const std::vector<Json>& events)
    {
        std::vector<std::string> out;
        for (const Json& e : events) {
            const std::string type = e["type"];
            std::ostringstream line;
            line << type;
            if (type == "click" || type == "dblclick") {
                line << ' ' << e["target"].get<std::string>();
                if (e["target"] == "digit")
                    line << ' ' << e["row"].get<int>() << '/' << e["digit"].get<int>();
                line << " at " << e["screenX"].get<int>() << ',' << e["screenY"].get<int>();
                if (e["trusted"] != true)
                    line << " untrusted";
            } else if (type == "key") {
                line << (e["ctrl"] == true && e["key"] != "Control" ? " ctrl+" : " ")
                     << e["key"].get<std::string>() << " in " << e["target"].get<std::string>();
            } else if (type == "bet") {
                line << ' ' << e["rows"].dump() << " x" << e["multiplier"].get<std::string>();
            } else if (type == "plan-copy") {
                line << ' ' << e["text"].get<std::string>() << (e["ok"] == true ? " ok" : " failed");
            }
            out.push_back(line.str());
        }
        return out;
    }

    std::string At(const std::string& name) const
    {
        const Json& p = name == "plan" ? plan_["points"]["plan"] : bet_["points"][name];
        return std::to_string(p["x"].get<int>()) + "," + std::to_string(p["y"].get<int>());
    }

    TestDisplay display_;
    testsupport::SandboxProcess sandbox_;
    platform::sim::SimPlatform sim_;
    RealTimeLoop loop_;
    std::unique_ptr<platform::x11::XTestInput> input_;
    std::unique_ptr<platform::x11::X11Clipboard> clipboard_;
    std::unique_ptr<PlanToolClipboard> planTool_;
    TempDir stateDir_{"tessaly-e2e-state"};
    std::unique_ptr<platform::x11::X11StopKey> stopKey_;
    std::unique_ptr<platform::x11::X11WindowProbe> probe_;
    std::unique_ptr<platform::x11::X11Marker> marker_;
    std::unique_ptr<platform::posix::PosixStateStore> state_;
    std::unique_ptr<platform::Services> services_;
    window::Form1 form_;
    window::Deployment deploy_;
    std::unique_ptr<window::App> app_;
    std::unique_ptr<Browser> browser_;
    Json bet_;
    Json plan_;
};

TEST_F(BrowserBet, FiveDigitsInTheHundredsRowWithTheMultiplierAndTheBet)
{
    form_.Combo1.setListIndex(2); // 百位定胆
    form_.Text1.setText(u"1 3 5 7 9");
    form_.Text4.setText(u"2");
    form_.Text5.setText(u"3");
    automation::EnterBet(*app_);

    EXPECT_EQ(Lines(Record(12)), (std::vector<std::string>{
                                     "click digit 2/1 at " + At("r2d1"),
                                     "click digit 2/3 at " + At("r2d3"),
                                     "click digit 2/5 at " + At("r2d5"),
                                     "click digit 2/7 at " + At("r2d7"),
                                     "click digit 2/9 at " + At("r2d9"),
                                     "click multiplier at " + At("multiplier"),
                                     "key Backspace in multiplier",
                                     "key Control in multiplier",
                                     "key ctrl+a in multiplier",
                                     "key 6 in multiplier",
                                     "click bet at " + At("bet"),
                                     "bet [[],[],[1,3,5,7,9],[],[]] x6",
                                 }));
    EXPECT_TRUE(form_.betPlaced);
    EXPECT_EQ(input_->failures(), 0);
}

TEST_F(BrowserBet, ZeroAndTenClickTheZeroButtonAndTheFreePoint)
{
    form_.Combo1.setListIndex(2);
    form_.Text1.setText(u"0 10");
    automation::EnterBet(*app_);

    EXPECT_EQ(Lines(Record(9)), (std::vector<std::string>{
                                    "click digit 2/0 at " + At("r2d0"),
                                    "click free at " + At("free"),
                                    "click multiplier at " + At("multiplier"),
                                    "key Backspace in multiplier",
                                    "key Control in multiplier",
                                    "key ctrl+a in multiplier",
                                    "key 1 in multiplier",
                                    "click bet at " + At("bet"),
                                    "bet [[],[],[0],[],[]] x1",
                                }));
}

// The page toggles a button at each click: a digit repeated in the bet text is clicked at its
// first place only, and the bet as clicked, which its settlement books, names the digits the
// page sent. "113" clicks number point 11 (the page's "10") and 3: 3 is the one digit booked.
TEST_F(BrowserBet, ARepeatedDigitIsClickedOnceAndTheBetAsClickedIsWhatThePageSends)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::string> clicks;
        const char* sent;
        const char16_t* booked;
    };
    const Case cases[] = {
        {u"1 1 3",
         {"click digit 2/1 at " + At("r2d1"), "click digit 2/3 at " + At("r2d3")},
         "[[],[],[1,3],[],[]]",
         u"1 3"},
        {u"3 1 3 5",
         {"click digit 2/3 at " + At("r2d3"), "click digit 2/1 at " + At("r2d1"),
          "click digit 2/5 at " + At("r2d5")},
         "[[],[],[1,3,5],[],[]]",
         u"3 1 5"},
    };
    form_.Combo1.setListIndex(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(Text(c.text)));
        ASSERT_TRUE(sandbox_.post("/bet/reset").ok());
        form_.Text1.setText(c.text);
        const automation::EntryEnd end = automation::EnterBet(*app_);
        std::vector<std::string> expected = c.clicks;
        expected.insert(expected.end(),
                        {"click multiplier at " + At("multiplier"), "key Backspace in multiplier",
                         "key Control in multiplier", "key ctrl+a in multiplier", "key 1 in multiplier",
                         "click bet at " + At("bet"), "bet " + std::string(c.sent) + " x1"});
        EXPECT_EQ(Lines(Record(expected.size())), expected);
        ASSERT_TRUE(end.bet.has_value());
        EXPECT_EQ(end.bet->digits, Text(c.booked));
    }
}

// "11" clicks number point 11, the page's "10" button of the row, which the page would send as
// a number of the bet that no draw has: the entry clicks nothing and says why.
TEST_F(BrowserBet, ATextWithElevenEntersNothingAtAll)
{
    form_.Combo1.setListIndex(2);
    for (const char16_t* text : {u"113", u"3 11"}) {
        SCOPED_TRACE(ToUtf8(Text(text)));
        form_.Text1.setText(text);
        const automation::EntryEnd end = automation::EnterBet(*app_);
        EXPECT_EQ(end.stopReason, Text(automation::kPointElevenReason));
        EXPECT_FALSE(end.bet.has_value());
    }
    std::this_thread::sleep_for(500ms);
    automation::ClickAnyPoint(*app_);
    EXPECT_EQ(Lines(Record(1)), (std::vector<std::string>{"click free at " + At("free")}));
    EXPECT_FALSE(form_.betPlaced);
}

TEST_F(BrowserBet, ZeroStakeEntersNothingAtAll)
{
    form_.Text1.setText(u"1 3 5 7 9");
    form_.Text4.setText(u"0");
    automation::EnterBet(*app_);
    std::this_thread::sleep_for(500ms);
    // One click of our own afterwards shows the record works and holds nothing before it.
    automation::ClickAnyPoint(*app_);
    EXPECT_EQ(Lines(Record(1)), (std::vector<std::string>{"click free at " + At("free")}));
    EXPECT_FALSE(form_.betPlaced);
}

TEST_F(BrowserBet, ManualPlanCopyFillsText1AndPutsThePointerBack)
{
    input_->moveTo(1000, 700); // where the user left the mouse, off the page
    form_.Text1.setText(u"2 4");
    form_.Check1.click(); // ticked: the manual copy

    EXPECT_EQ(form_.Text1.text(), u"1 3 5 7 9");
    EXPECT_EQ(input_->pointer(), (platform::PointerPosition{1000, 700}));
    const std::vector<std::string> lines = Lines(Record(4));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "click plan at " + At("plan"));
    EXPECT_EQ(lines.back(), "plan-copy 1,3,5,7,9 ok");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "dblclick plan at " + At("plan")), lines.end());
}

// --- Operator safety -------------------------------------------------------------------------

/// The clicks of a record, without the keys (the stop chord's own modifiers reach the page).
std::vector<std::string> ClicksAndBets(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.starts_with("click") || line.starts_with("bet"))
            out.push_back(line);
    }
    return out;
}

/// Presses a chord through XTest on a connection of its own, as the user's keyboard would.
void PressChord(const std::string& display, std::vector<KeySym> keys)
{
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    for (KeySym k : keys)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

/// Counts the actions the program sends, with the moment each was sent.
class TimedInput final : public platform::Input
{
public:
    explicit TimedInput(platform::Input& inner) : inner_(inner) {}
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void leftClick() override { stamp(), inner_.leftClick(); }
    void keyDown(int k) override { stamp(), inner_.keyDown(k); }
    void keyUp(int k) override { stamp(), inner_.keyUp(k); }
    platform::PointerPosition pointer() override { return inner_.pointer(); }
    std::vector<std::chrono::steady_clock::time_point> actions;

private:
    void stamp() { actions.push_back(std::chrono::steady_clock::now()); }
    platform::Input& inner_;
};

TEST_F(BrowserBet, TheHotKeyInTheMiddleOfAnEntryLetsNoFurtherClickReachThePage)
{
    form_.Combo1.setListIndex(2);
    form_.Text1.setText(u"1 3 5 7 9");
    TimedInput timed(*input_);
    platform::Services os = *services_;
    platform::Services services{os.clock,    os.loop,     os.http,  timed,      os.windowing, os.clipboard,
                                os.shell,    os.keystore, os.files, os.dialogs, os.sound,     os.random,
                                os.instance, os.trace,    os.stop,  os.probe,   os.state,     os.marker};
    window::App app{form_, services, deploy_};
    // The digit clicks come 1.5 s .. 2.7 s into the entry: the press lands between the third and
    // the fourth.
    std::chrono::steady_clock::time_point pressed;
    std::thread user([&] {
        std::this_thread::sleep_for(2250ms);
        pressed = std::chrono::steady_clock::now();
        PressChord(display_.name(), {XK_Control_L, XK_Alt_L, XK_Pause});
    });
    const automation::EntryEnd end = automation::EnterBet(app, u"20240315-0755");
    user.join();
    // Digits reached the page before the press: the reason says the page may still hold them.
    EXPECT_EQ(end.stopReason, Text(safety::kStopHotkeyReason) + Text(automation::kPartlyEnteredNote));
    EXPECT_FALSE(form_.betPlaced);
    std::size_t before = 0;
    for (auto at : timed.actions) {
        EXPECT_LT(at, pressed) << "an action after the press";
        before += at < pressed ? 1 : 0;
    }
    EXPECT_EQ(
        ClicksAndBets(Lines(Record(3))),
        (std::vector<std::string>{"click digit 2/1 at " + At("r2d1"), "click digit 2/3 at " + At("r2d3"),
                                  "click digit 2/5 at " + At("r2d5")}));
    EXPECT_EQ(before, 3u);
}

/// A plain window of another program, with its own class and title.
struct OtherWindow
{
    OtherWindow(const std::string& display, int x, int y)
    {
        d = XOpenDisplay(display.c_str());
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 200, 120, 0, 0, 0xFFFFFF);
        XClassHint hint{const_cast<char*>("notes"), const_cast<char*>("Notes")};
        XSetClassHint(d, w, &hint);
        XStoreName(d, w, "notes.txt");
        XMapWindow(d, w);
        XLowerWindow(d, w); // beneath the page for now
        XSync(d, False);
    }
    ~OtherWindow()
    {
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }
    Display* d;
    Window w;
};

TEST_F(BrowserBet, APageMovedSoAnotherWindowLiesUnderTheBetButtonEntersNothing)
{
    form_.Text1.setText(u"1 3");
    const auto bet = automation::ParseScreenPoint(form_.Tok.text());
    ASSERT_TRUE(bet);
    OtherWindow other(display_.name(), bet->x - 100, bet->y - 60);
    form_.settingsFileName = u"shezhi.ini";
    ASSERT_TRUE(safety::RecordWindowGuard(*app_, bet));
    const auto recorded = probe_->topWindowAt(bet->x, bet->y);
    ASSERT_TRUE(recorded);
    EXPECT_NE(recorded->windowClass.find(u"hromium"), Text::npos) << ToUtf8(recorded->windowClass);

    // The page is moved off to the right: the other window is what lies under the point now.
    Display* d = XOpenDisplay(display_.name().c_str());
    Window top = 0;
    int lx = 0, ly = 0;
    XTranslateCoordinates(d, DefaultRootWindow(d), DefaultRootWindow(d), bet->x, bet->y, &lx, &ly, &top);
    XMoveWindow(d, top, bet->x + 50, 0);
    XSync(d, False);
    XCloseDisplay(d);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(probe_->topWindowAt(bet->x, bet->y), (platform::TopWindow{u"notes.Notes", u"notes.txt"}));

    const automation::EntryEnd end = automation::EnterBet(*app_, u"20240315-0755");
    EXPECT_NE(end.stopReason.find(u"notes.txt"), Text::npos) << ToUtf8(end.stopReason);
    EXPECT_FALSE(form_.betPlaced);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Lines(Record(0)).empty());
}

TEST_F(BrowserBet, ADryRunLeavesThePageRecordEmptyAndJournalsADryBet)
{
    form_.Text1.setText(u"1 3");
    form_.Check5.setValue(1);
    const automation::EntryEnd end = automation::EnterBet(*app_, u"20240315-0755");
    EXPECT_TRUE(end.betEntered);
    EXPECT_TRUE(form_.betPlaced && form_.betDry);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Lines(Record(0)).empty());
    const auto journal = safety::ReadJournal(*app_, u"20240315-0755");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal[0].dry);
}

TEST_F(BrowserBet, AJournalOnDiskKeepsTheBetAcrossANewProgram)
{
    form_.Text1.setText(u"1 3");
    ASSERT_TRUE(automation::EnterBet(*app_, u"20240315-0755").betEntered);
    // A new window on the same state folder, as after a restart.
    window::Form1 again;
    again.feedName = form_.feedName;
    window::App next{again, *services_, deploy_};
    EXPECT_TRUE(safety::JournalHolds(next, form_.feedName, u"20240315-0755"));
    ASSERT_TRUE(safety::RestoreFromJournal(next, {u"20240315-0755"}));
    EXPECT_TRUE(again.betPlaced);
    EXPECT_EQ(again.Text1.text(), u"1 3");
}

} // namespace
} // namespace tessaly::e2e
