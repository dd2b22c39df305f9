// Zephrin's own popups open at the bet, for real: the window on Qt beside the sandbox's betting
// page in Chromium, on one X display. A text box's context menu (the bet trigger's entry runs
// inside the menu's own loop) and the 万位定胆 drop-down are open when the entry begins; the
// entry closes them, and the page's own record holds exactly the bet the entry hands to its
// settlement. Left open, the toolkit's grab would take every click and key: the page would get
// nothing while the bet was booked.

#include "automation/bet_entry.h"
#include "base/convert.h"
#include "platform/posix/state_store.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_view.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_safety.h"
#include "platform/x11/xtest_input.h"
#include "support/sandbox_process.h"
#include "window/app.h"
#include "x_session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace tessaly::e2e {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

/// The entry's waits are real: the page needs them.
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

class OwnPopupAtTheBet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << display_.error();
        if (!OnPath("chromium"))
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
        qputenv("QT_QPA_PLATFORM", "xcb");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        auto input = platform::x11::XTestInput::Open(display_.name().c_str());
        ASSERT_NE(input.input, nullptr) << input.error;
        input_ = std::move(input.input);
        probe_ = platform::x11::X11WindowProbe::Open(display_.name().c_str());
        ASSERT_NE(probe_, nullptr);
        state_ = std::make_unique<platform::posix::PosixStateStore>((stateDir_.path() / "zephrin").string());
        view_ = std::make_unique<platform::qt::QtView>(form_);
        windowing_ = std::make_unique<platform::qt::QtWindowing>(*view_);
        services_ = std::make_unique<platform::Services>(
            platform::Services{sim_.clock, loop_, sim_.http, *input_, *windowing_, sim_.clipboard, sim_.shell,
                               sim_.keystore, sim_.files, sim_.dialogs, sim_.sound, sim_.random,
                               sim_.instance, sim_.trace, sim_.stop, *probe_, *state_, sim_.marker});
        app_ = std::make_unique<window::App>(window::App{form_, *services_, deploy_});

        browser_ = std::make_unique<Browser>(display_.name(), sandbox_.pageUrl("/desk"));
        ASSERT_TRUE(browser_->started());
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!bet_.is_object() && std::chrono::steady_clock::now() < deadline) {
            const testsupport::HttpReply reply = sandbox_.get("/bet/layout");
            if (reply.ok())
                bet_ = Json::parse(reply.body);
            else
                std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(bet_.is_object()) << "the page never published its layout";
        const Json& p = bet_["points"];
        for (int d = 0; d <= 9; ++d)
            form_.Tww[static_cast<std::size_t>(d)].setText(PointText(p["r0d" + std::to_string(d)]));
        form_.Tww[10].setText(PointText(p["free"]));
        form_.Tbt.setText(PointText(p["multiplier"]));
        form_.Tok.setText(PointText(p["bet"]));
        form_.Texcha.setText(FormatInt(p["r1d0"]["y"].get<int>() - p["r0d0"]["y"].get<int>()));
        for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            form_.Combo1.addItem(row);
        form_.Combo1.setListIndex(0);
        form_.Text1.setText(u"2 4 6");
        form_.Text4.setText(u"3");

        // The window below the page, as a user keeps it beside the browser.
        view_->flush();
        view_->mainWindow()->move(0, 520);
        view_->mainWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_->mainWindow()));
    }
    void TearDown() override
    {
        while (application_ && QApplication::activePopupWidget() != nullptr)
            QApplication::activePopupWidget()->hide();
        view_.reset();
        application_.reset();
    }

    /// The bets in the page's record once it holds `count` events (a minute at most).
    std::vector<Json> PageBets(std::size_t count)
    {
        std::vector<Json> events;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
            if (events.size() >= count)
                break;
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(500ms);
        events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
        std::vector<Json> bets;
        for (const Json& e : events) {
            if (e["type"] == "bet")
                bets.push_back(e);
        }
        return bets;
    }
    /// The entry's bet, as its settlement would book it, against the page's record.
    void ExpectThePageTookWhatIsBooked(const automation::EntryEnd& end)
    {
        ASSERT_TRUE(end.betEntered) << ToUtf8(end.stopReason);
        ASSERT_TRUE(end.bet.has_value());
        // 3 digit clicks, the field, Backspace, Control, Ctrl+A, 3, the bet button and its bet.
        const std::vector<Json> bets = PageBets(10);
        ASSERT_EQ(bets.size(), 1u) << "the page took one bet";
        EXPECT_EQ(bets[0]["rows"].dump(), "[[2,4,6],[],[],[],[]]");
        EXPECT_EQ(bets[0]["multiplier"].get<std::string>(),
                  ToUtf8(automation::MultiplierDigits(end.bet->stake, end.bet->unit)));
        EXPECT_EQ(end.bet->digits, u"2 4 6");
        EXPECT_EQ(end.bet->position, 0);
        EXPECT_EQ(input_->failures(), 0);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "tessaly_own_popup_e2e";
    static inline char* argv_[] = {name_, nullptr};

    TestDisplay display_;
    testsupport::SandboxProcess sandbox_;
    std::unique_ptr<QApplication> application_;
    platform::sim::SimPlatform sim_;
    RealTimeLoop loop_;
    std::unique_ptr<platform::x11::XTestInput> input_;
    std::unique_ptr<platform::x11::X11WindowProbe> probe_;
    TempDir stateDir_{"tessaly-e2e-state"};
    std::unique_ptr<platform::posix::PosixStateStore> state_;
    window::Form1 form_;
    window::Deployment deploy_;
    std::unique_ptr<platform::qt::QtView> view_;
    std::unique_ptr<platform::qt::QtWindowing> windowing_;
    std::unique_ptr<platform::Services> services_;
    std::unique_ptr<window::App> app_;
    std::unique_ptr<Browser> browser_;
    Json bet_;
};

TEST_F(OwnPopupAtTheBet, ATextBoxsContextMenuIsClosedAndThePageTakesTheBetThatIsBooked)
{
    QWidget* box = view_->widgetOf(form_.Text1);
    ASSERT_NE(box, nullptr);
    platform::Grab grabbed = platform::Grab::Nothing;
    automation::EntryEnd end;
    bool ran = false;
    // The bet trigger's tick, run by the menu's own loop.
    QTimer::singleShot(500, [&] {
        grabbed = probe_->grabHeld();
        end = automation::EnterBet(*app_);
        ran = true;
    });
    QTimer::singleShot(20'000, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide(); // a failed close fails the test instead of hanging it
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);

    ASSERT_TRUE(ran);
    EXPECT_EQ(grabbed, platform::Grab::Pointer) << "the menu held the pointer when the entry began";
    ExpectThePageTookWhatIsBooked(end);
}

TEST_F(OwnPopupAtTheBet, TheRowsDropDownIsClosedAndThePageTakesTheBetThatIsBooked)
{
    auto* combo = qobject_cast<QComboBox*>(view_->widgetOf(form_.Combo1));
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QTest::qWait(300);
    ASSERT_TRUE(combo->view()->isVisible());
    ASSERT_EQ(probe_->grabHeld(), platform::Grab::Pointer);

    const automation::EntryEnd end = automation::EnterBet(*app_);

    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(form_.Combo1.listIndex(), 0);
    ExpectThePageTookWhatIsBooked(end);
}

} // namespace
} // namespace tessaly::e2e
