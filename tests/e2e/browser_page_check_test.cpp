// The bet entry's look at the page for real: the sandbox's betting page in Chromium under Xvfb,
// captured with XGetImage, each of its faults switched from the sandbox's control port before the
// entry or in its middle. The page's own record is the truth: the entry hands a bet to the
// settlement exactly when the page recorded one, and the journal's page mark says the same.

#include "automation/bet_entry.h"
#include "automation/page_look.h"
#include "automation/page_references.h"
#include "base/convert.h"
#include "pagecheck/compare.h"
#include "platform/posix/state_store.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_screen_capture.h"
#include "platform/x11/xtest_input.h"
#include "safety/bet_journal.h"
#include "support/sandbox_process.h"
#include "window/app.h"
#include "window/catalogue.h"
#include "x_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace tessaly::e2e {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr TextView kIssue = u"20240315-0721";

class RealTimeLoop final : public platform::EventLoop
{
public:
    void addTimer(platform::Timer&) override {}
    void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void pumpEvents() override {}
    void post(std::function<void()>) override {}
};

pagecheck::Point PointOf(const Json& p)
{
    return {p["x"].get<int>(), p["y"].get<int>()};
}

Text PointText(pagecheck::Point p)
{
    return FormatInt(p.x) + u"," + FormatInt(p.y);
}

struct FaultCase
{
    const char* name;
    const char* kind;  // the sandbox's page fault
    int atMs;          // after the entry's start; -1: before it
    bool taken;        // the page takes the bet
    const char* named; // what the stop line names, when it stops
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrowserPageCheck : public ::testing::TestWithParam<FaultCase>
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
        auto screen = platform::x11::X11ScreenCapture::Open(display_.name().c_str());
        ASSERT_NE(screen.capture, nullptr) << screen.error;
        screen_ = std::move(screen.capture);
        state_ = std::make_unique<platform::posix::PosixStateStore>((stateDir_.path() / "zephrin").string());
        // The waits are real: the page needs them.
        services_ = std::make_unique<platform::Services>(platform::Services{
            sim_.clock,     loop_,         sim_.http,        *input_,         sim_.windowing,  sim_.clipboard,
            sim_.shell,     sim_.keystore, sim_.files,       sim_.dialogs,    sim_.sound,      sim_.random,
            sim_.instance,  sim_.trace,    sim_.stop,        sim_.probe,      *state_,         sim_.marker,
            sim_.dataFiles, sim_.notifier, sim_.captureKeys, sim_.pointGuide, sim_.fileDialog, *screen_});
        app_ = std::make_unique<window::App>(window::App{form_, *services_, deploy_});
        window::SelectLottery(form_, deploy_.platformBaseUrl, 0);

        browser_ = std::make_unique<Browser>(display_.name(), sandbox_.pageUrl("/bet"));
        ASSERT_TRUE(browser_->started());
        const Json layout = WaitForLayout("none");
        ASSERT_TRUE(layout.is_object()) << "the page never published its layout";
        const Json& p = layout["points"];
        for (int d = 0; d <= 9; ++d)
            form_.Tww[static_cast<std::size_t>(d)].setText(PointText(PointOf(p["r0d" + std::to_string(d)])));
        form_.Texcha.setText(FormatInt(p["r1d0"]["y"].get<int>() - p["r0d0"]["y"].get<int>()));
        form_.Tbt.setText(PointText(PointOf(p["multiplier"])));
        form_.Tok.setText(PointText(PointOf(p["bet"])));
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            form_.Combo1.addItem(row);
        form_.Combo1.setListIndex(0);
        form_.Text1.setText(u"1 3 5");
        form_.Text4.setText(u"2");
        form_.Text5.setText(u"1");
        TakeReferences(p);
        ASSERT_TRUE(sandbox_.post("/bet/reset").ok());
    }
    void TearDown() override
    {
        if (sandbox_.running())
            sandbox_.post("/control/page-fault?kind=none");
    }

    /// The calibration's references, taken as 试点 takes them, on a page that has been open a
    /// while (its fonts settled) with the pointer off its buttons and Zephrin's window aside.
    void TakeReferences(const Json& p)
    {
        sim_.windowing.rect = {1150, 600, 1270, 790};
        input_->moveTo(PointOf(p["free"]).x, PointOf(p["free"]).y);
        std::this_thread::sleep_for(1s);
        const automation::ReferencesTaken taken = automation::TakePageReferences(*app_);
        ASSERT_TRUE(taken.without.empty()) << ToUtf8(taken.without.front());
        form_.pageReferences = taken.references;
        ASSERT_TRUE(automation::PageReferencesUsable(form_));
    }

    /// The page's layout once it shows the fault `kind`.
    Json WaitForLayout(const std::string& kind)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const testsupport::HttpReply reply = sandbox_.get("/bet/layout");
            if (reply.ok()) {
                Json layout = Json::parse(reply.body);
                if (layout["fault"]["kind"] == kind)
                    return layout;
            }
            std::this_thread::sleep_for(100ms);
        }
        return Json();
    }
    bool SetFault(const std::string& kind)
    {
        return sandbox_.post("/control/page-fault?kind=" + kind).ok() && WaitForLayout(kind).is_object();
    }

    /// The page's record of bets taken, a little after the last one could have come.
    std::vector<Json> PageBets()
    {
        std::this_thread::sleep_for(2500ms); // a slow bet the page still had pending
        std::vector<Json> bets;
        const Json record = Json::parse(sandbox_.get("/bet/record").body);
        for (const Json& e : record["events"]) {
            if (e["type"] == "bet")
                bets.push_back(e);
        }
        return bets;
    }
    std::optional<safety::PageMark> Mark()
    {
        const auto lines = safety::ReadJournal(*app_, kIssue);
        if (lines.empty())
            return std::nullopt;
        return safety::PageMarkOf(*app_, form_.feedName, kIssue, lines.back().time);
    }

    TestDisplay display_;
    testsupport::SandboxProcess sandbox_;
    platform::sim::SimPlatform sim_;
    RealTimeLoop loop_;
    std::unique_ptr<platform::x11::XTestInput> input_;
    std::unique_ptr<platform::x11::X11ScreenCapture> screen_;
    TempDir stateDir_{"tessaly-e2e-state"};
    std::unique_ptr<platform::posix::PosixStateStore> state_;
    std::unique_ptr<platform::Services> services_;
    window::Form1 form_;
    window::Deployment deploy_;
    std::unique_ptr<window::App> app_;
    std::unique_ptr<Browser> browser_;
};

TEST_P(BrowserPageCheck, TheEntryHandsOverABetExactlyWhenThePageTookOne)
{
    const FaultCase& c = GetParam();
    std::thread later;
    if (c.atMs < 0) {
        ASSERT_TRUE(SetFault(c.kind));
    } else {
        later = std::thread([this, &c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.atMs));
            sandbox_.post(std::string("/control/page-fault?kind=") + c.kind);
        });
    }
    const automation::EntryEnd end = automation::EnterBet(*app_, kIssue);
    if (later.joinable())
        later.join();
    const std::vector<Json> bets = PageBets();

    ASSERT_EQ(bets.size(), end.bet ? 1u : 0u)
        << "booked and taken must agree; " << ToUtf8(end.stopReason) << sandbox_.get("/bet/record").body;
    ASSERT_EQ(bets.size(), c.taken ? 1u : 0u) << ToUtf8(end.stopReason);
    if (c.taken) {
        EXPECT_EQ(bets[0]["rows"].dump(), "[[1,3,5],[],[],[],[]]");
        EXPECT_EQ(bets[0]["multiplier"], "2");
        EXPECT_EQ(end.bet->page, pagecheck::PageSeen::Taken);
        EXPECT_EQ(Mark(), safety::PageMark::Taken);
        return;
    }
    EXPECT_NE(end.stopReason.find(FromUtf8(c.named)), Text::npos) << ToUtf8(end.stopReason);
    if (!safety::ReadJournal(*app_, kIssue).empty()) {
        EXPECT_EQ(Mark(), safety::PageMark::NotTaken);
    }
}
INSTANTIATE_TEST_SUITE_P(Faults, BrowserPageCheck,
                         ::testing::Values(FaultCase{"none", "none", -1, true, ""},
                                           FaultCase{"overlay", "overlay", -1, false, "第1步"},
                                           FaultCase{"scroll", "scroll", -1, false, "第1步"},
                                           FaultCase{"zoom", "zoom", -1, false, "第1步"},
                                           FaultCase{"disabled", "disabled", -1, false, "第1步"},
                                           FaultCase{"refuse", "refuse", -1, false, "第4步"},
                                           FaultCase{"slow_bet", "slow-bet", -1, true, ""},
                                           FaultCase{"overlay_mid_entry", "overlay", 1650, false,
                                                     "投注页面核对未通过"}),
                         [](const auto& c) { return std::string(c.param.name); });

// Two ways a clean page still ends with the page's record and the hand-over apart.
class BrowserPageCheckAlso : public BrowserPageCheck
{};

// A digit the user left selected in another row than the bet's goes out with the bet button:
// the page records it, so a bet handed over must be the page's whole bet.
TEST_P(BrowserPageCheckAlso, ADigitSelectedInAnotherRowIsNoPartOfABetBookedOtherwise)
{
    const Json layout = WaitForLayout("none");
    const pagecheck::Point stray = PointOf(layout["points"]["r1d7"]);
    input_->moveTo(stray.x, stray.y);
    input_->leftClick();
    std::this_thread::sleep_for(300ms);
    const automation::EntryEnd end = automation::EnterBet(*app_, kIssue);
    const std::vector<Json> bets = PageBets();
    ASSERT_EQ(bets.size(), end.bet ? 1u : 0u) << ToUtf8(end.stopReason) << sandbox_.get("/bet/record").body;
    if (end.bet) {
        EXPECT_EQ(bets[0]["rows"].dump(), "[[1,3,5],[],[],[],[]]")
            << "the page took more numbers than the bet handed to the settlement";
    }
}

// A page that takes the bet 3.5 s after the bet button, half a second past the entry's bound:
// the page holds the bet, so it is handed over or at least not marked not taken.
TEST_P(BrowserPageCheckAlso, ABetThePageTakesPastTheBoundIsNotLeftUnbooked)
{
    ASSERT_TRUE(sandbox_.post("/control/page-fault?kind=slow-bet&amount=" + std::to_string(3000 + 500)).ok());
    ASSERT_TRUE(WaitForLayout("slow-bet").is_object());
    const automation::EntryEnd end = automation::EnterBet(*app_, kIssue);
    std::this_thread::sleep_for(2s);
    const std::vector<Json> bets = PageBets();
    ASSERT_EQ(bets.size(), 1u) << ToUtf8(end.stopReason) << sandbox_.get("/bet/record").body;
    EXPECT_EQ(bets[0]["rows"].dump(), "[[1,3,5],[],[],[],[]]") << sandbox_.get("/bet/record").body;
    EXPECT_NE(Mark(), safety::PageMark::NotTaken)
        << "the journal says the page did not take the bet it holds";
    EXPECT_TRUE(end.bet) << "a bet on the page that nobody books: " << ToUtf8(end.stopReason);
}
INSTANTIATE_TEST_SUITE_P(Clean, BrowserPageCheckAlso,
                         ::testing::Values(FaultCase{"clean", "none", -1, true, ""}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace tessaly::e2e
