// The window's own popups at the bet, on the real toolkit and X server: a text box's context menu
// (its `exec` runs a loop of its own, inside which the bet trigger's entry runs) and the 万位定胆
// drop-down are closed before the entry's first click, the toolkit's grab goes with them, and a
// menu that refuses to close stops the entry before it touches the page.
#include "automation/bet_entry.h"
#include "gui_support.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_view.h"
#include "platform/sim/sim_platform.h"
#include "platform/x11/x11_safety.h"
#include "safety/popup_guard.h"
#include "window/app.h"
#include "window/catalogue.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace tessaly::platform::qt {
namespace {

/// The sim's input, asking the X server at every click and key whether some client holds a grab
/// (which would take that click or key instead of the page).
class GrabWatchingInput final : public Input
{
public:
    GrabWatchingInput(Input& inner, WindowProbe& probe) : inner_(inner), probe_(probe) {}
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void leftClick() override
    {
        watch();
        inner_.leftClick();
    }
    void keyDown(int key) override
    {
        watch();
        inner_.keyDown(key);
    }
    void keyUp(int key) override { inner_.keyUp(key); }
    PointerPosition pointer() override { return inner_.pointer(); }
    int steps = 0;
    int stepsIntoAGrab = 0;

private:
    void watch()
    {
        ++steps;
        stepsIntoAGrab += probe_.grabHeld() != Grab::Nothing ? 1 : 0;
    }
    Input& inner_;
    WindowProbe& probe_;
};

/// A menu whose close is refused while `stubborn` holds.
class StubbornMenu final : public QMenu
{
public:
    bool stubborn = true;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (stubborn)
            e->ignore();
        else
            QMenu::closeEvent(e);
    }
};

/// The real window and its popups; the rest of the program on the sim's services (its waits pass
/// in virtual time), betting "1 3 5" on 万位 at points off the window.
class OwnPopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TESSALY_REQUIRE_DISPLAY();
        probe_ = x11::X11WindowProbe::Open();
        ASSERT_NE(probe_, nullptr);
        watchProbe_ = x11::X11WindowProbe::Open();
        view_ = std::make_unique<QtView>(form_);
        windowing_ = std::make_unique<QtWindowing>(*view_);
        input_ = std::make_unique<GrabWatchingInput>(sim_.input, *watchProbe_);
        services_ = std::make_unique<Services>(
            Services{sim_.clock, sim_.loop, sim_.http, *input_, *windowing_, sim_.clipboard, sim_.shell,
                     sim_.keystore, sim_.files, sim_.dialogs, sim_.sound, sim_.random, sim_.instance,
                     sim_.trace, sim_.stop, *probe_, sim_.state, sim_.marker});
        app_ = std::make_unique<window::App>(window::App{form_, *services_, deploy_});
        window::SelectLottery(form_, deploy_.platformBaseUrl, 0);
        for (TextView row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            form_.Combo1.addItem(row);
        form_.Combo1.setListIndex(0);
        for (int d = 0; d < 10; ++d)
            form_.Tww[static_cast<std::size_t>(d)].setText(FromAscii(std::to_string(700 + 30 * d) + ",500"));
        form_.Texcha.setText(u"40");
        form_.Tbt.setText(u"700,700");
        form_.Tok.setText(u"900,700");
        form_.Text1.setText(u"1 3 5");
        view_->flush();
        view_->mainWindow()->move(0, 0);
        view_->mainWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_->mainWindow()));
        view_->mainWindow()->activateWindow();
        QTest::qWait(50);
    }
    void TearDown() override
    {
        // A popup left open by a failed check must not hold the next test's display.
        while (QApplication::activePopupWidget() != nullptr)
            QApplication::activePopupWidget()->hide();
    }
    /// The clicks the entry sent: the digits, the multiplier field and the bet button.
    std::size_t clicks() const
    {
        std::size_t n = 0;
        for (const auto& e : sim_.input.events())
            n += e.kind == sim::InputEvent::Kind::Click ? 1 : 0;
        return n;
    }
    /// The held grab, with the toolkit's queued requests sent first.
    Grab grabNow()
    {
        QApplication::processEvents();
        return probe_->grabHeld();
    }

    sim::SimPlatform sim_{LocalDateTime{Date{2024, 3, 15}, 12, 34, 35, 0}};
    window::Form1 form_;
    window::Deployment deploy_;
    std::unique_ptr<x11::X11WindowProbe> probe_;
    std::unique_ptr<x11::X11WindowProbe> watchProbe_;
    std::unique_ptr<QtView> view_;
    std::unique_ptr<QtWindowing> windowing_;
    std::unique_ptr<GrabWatchingInput> input_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<window::App> app_;
};

TEST_F(OwnPopups, AnEntryInsideATextBoxsContextMenuClosesItAndEntersWithNoGrab)
{
    QWidget* box = view_->widgetOf(form_.Text1);
    ASSERT_NE(box, nullptr);
    bool menuWasUp = false;
    Grab grabWhileUp = Grab::Nothing;
    bool entryRan = false;
    automation::EntryEnd end;
    // The bet trigger's tick, delivered by the menu's own loop.
    QTimer::singleShot(300, [&] {
        menuWasUp = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        grabWhileUp = probe_->grabHeld();
        end = automation::EnterBet(*app_, u"20240315-0755");
        entryRan = true;
    });
    // Should the entry leave the menu open, the test fails instead of waiting for ever.
    QTimer::singleShot(5000, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event); // returns when the menu's exec does

    ASSERT_TRUE(entryRan);
    EXPECT_TRUE(menuWasUp);
    EXPECT_EQ(grabWhileUp, Grab::Pointer) << "the open menu holds the pointer";
    EXPECT_TRUE(end.betEntered) << ToUtf8(end.stopReason);
    EXPECT_EQ(clicks(), 5u);
    EXPECT_GT(input_->steps, 5);
    EXPECT_EQ(input_->stepsIntoAGrab, 0) << "a click or key went while a grab held it";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(form_.Text1.text(), u"1 3 5") << "the menu triggered nothing";
}

TEST_F(OwnPopups, TheDropDownOfTheRowAndATooltipAreClosedBeforeTheFirstClick)
{
    auto* combo = qobject_cast<QComboBox*>(view_->widgetOf(form_.Combo1));
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QToolTip::showText(view_->mainWindow()->mapToGlobal(QPoint(40, 40)), QStringLiteral("倍投数"));
    QTest::qWait(100);
    ASSERT_TRUE(combo->view()->isVisible());
    ASSERT_EQ(grabNow(), Grab::Pointer) << "the open list holds the pointer";

    const automation::EntryEnd end = automation::EnterBet(*app_, u"20240315-0755");

    EXPECT_TRUE(end.betEntered) << ToUtf8(end.stopReason);
    EXPECT_EQ(clicks(), 5u);
    EXPECT_EQ(input_->stepsIntoAGrab, 0);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(form_.Combo1.listIndex(), 0) << "closing the list picks nothing";
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->windowType() == Qt::ToolTip && top->isVisible()) << "a tooltip still shows";
}

TEST_F(OwnPopups, AMenuAndTheSubmenuOpenFromItAreBothClosed)
{
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("粘贴为"));
    sub->addAction(QStringLiteral("纯文本"));
    menu.popup(view_->mainWindow()->mapToGlobal(QPoint(60, 60)));
    QTest::qWait(100);
    sub->popup(menu.mapToGlobal(QPoint(menu.width(), 0)));
    QTest::qWait(100);
    ASSERT_EQ(QApplication::activePopupWidget(), sub);

    EXPECT_EQ(windowing_->closeOwnPopups(), platform::OwnPopups::Closed);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(grabNow(), Grab::Nothing);
    EXPECT_EQ(windowing_->closeOwnPopups(), platform::OwnPopups::NoneOpen);
}

TEST_F(OwnPopups, AMenuThatRefusesToCloseStopsTheEntryBeforeItTouchesThePage)
{
    StubbornMenu menu;
    menu.addAction(QStringLiteral("复制"));
    menu.popup(view_->mainWindow()->mapToGlobal(QPoint(60, 60)));
    QTest::qWait(100);
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);

    const automation::EntryEnd end = automation::EnterBet(*app_, u"20240315-0755");

    EXPECT_FALSE(end.betEntered);
    EXPECT_EQ(end.stopReason, safety::kOwnPopupOpenReason);
    EXPECT_TRUE(sim_.input.events().empty()) << "nothing is clicked or typed";
    EXPECT_FALSE(form_.pagePartlyEntered);
    menu.stubborn = false;
    menu.close();
}

} // namespace
} // namespace tessaly::platform::qt
