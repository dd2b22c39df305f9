// The bet entry and the plan copy for real: the XTest backend clicks and types into the
// sandbox's betting page in Chromium, the plan page fills the X clipboard, and the page's own
// record of what it received must match each case exactly.

#include "automation/bet_entry.h"
#include "automation/plan_copy.h"
#include "base/convert.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/xtest_input.h"
#include "support/sandbox_process.h"
#include "window/app.h"
#include "x_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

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
        services_ = std::make_unique<platform::Services>(platform::Services{
            sim_.clock, loop_, sim_.http, *input_, sim_.windowing, *clipboard_, sim_.shell, sim_.keystore,
            sim_.files, sim_.dialogs, sim_.sound, sim_.random, sim_.instance});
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

    /// The record once it holds `count` events, and a little longer, so that an event too many
    /// would show too.
    std::vector<Json> Record(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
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

} // namespace
} // namespace tessaly::e2e
