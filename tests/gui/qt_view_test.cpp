#include "chrome/chrome.h"
#include "gui_support.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_view.h"
#include "support/sim_app.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace tessaly::platform::qt {
namespace {

using testing::SimApp;

// Gives each test a fresh form and view, so beep counts, clipboard results in the boxes and
// replaced handlers do not carry over from one test to the next through the model.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands first, before the view and its widgets are made, because those are real windows.
        TESSALY_REQUIRE_DISPLAY();
        t = std::make_unique<SimApp>();
        view = std::make_unique<QtView>(t->form);
        chrome::WireChrome(t->app);
        view->mainWindow()->show();
        // A fatal failure in SetUp keeps the test body from running, so no test clicks or grabs a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->mainWindow()));
    }

    // Gives null when the control's widget is not a W. Most callers dereference the result at
    // once, so W has to match the widget class the view uses for that control.
    template <typename W> W* widget(const window::Control& c) { return qobject_cast<W*>(view->widgetOf(c)); }

    // Declared before the view on purpose: members are destroyed in reverse order, so the view,
    // which was built over t->form, goes while the form still exists.
    std::unique_ptr<SimApp> t;
    std::unique_ptr<QtView> view;
};

TEST_F(ViewTest, MirrorsTextsCaptionsAndColourRuns)
{
    window::Form1& f = t->form;
    f.window.setCaption(u"12:00:05 越南河内一分彩");
    f.Label2.setCaption(u"20240315-0721 12:01:00 1 2 3 4 5");
    f.Label14.setCaption(u"最大连中:3\r\n 最大连挂:2");
    f.Text4.setText(u"4");
    f.Frame1.setCaption(u"腾讯分分彩");
    f.Rlengre.setText(u"0 1 2\r\n3 4");
    // Offset 2 with length 1 covers just the "1" of "0 1 2". The colour and bold set next belong
    // to that one character.
    f.Rlengre.setSelStart(2);
    f.Rlengre.setSelLength(1);
    f.Rlengre.setSelColor(window::kRed);
    f.Rlengre.setSelBold(true);
    // In the model CR and LF count as two characters: the first line takes 0 to 4, the break 5 and
    // 6, so 7 is the start of "3 4". An empty selection there is enough to pick the second
    // paragraph for the alignment.
    f.Rlengre.setSelStart(7);
    f.Rlengre.setSelLength(0);
    f.Rlengre.setSelAlignment(2);
    view->flush();

    EXPECT_EQ(view->mainWindow()->windowTitle(), QString::fromUtf8("12:00:05 越南河内一分彩"));
    EXPECT_EQ(widget<QLabel>(f.Label2)->text(), QString::fromUtf8("20240315-0721 12:01:00 1 2 3 4 5"));
    // The model's CR LF arrives in the label as a single LF.
    EXPECT_EQ(widget<QLabel>(f.Label14)->text(), QString::fromUtf8("最大连中:3\n 最大连挂:2"));
    EXPECT_EQ(widget<QLineEdit>(f.Text4)->text(), "4");
    // The test never sets this red; it comes from the form's own settings for the box.
    EXPECT_EQ(widget<QLineEdit>(f.Text4)->palette().color(QPalette::Text), QColor(255, 0, 0));

    QTextDocument* doc = widget<QTextEdit>(f.Rlengre)->document();
    ASSERT_EQ(doc->blockCount(), 2);
    const QTextBlock first = doc->firstBlock();
    EXPECT_EQ(first.text(), "0 1 2");
    auto formatAt = [doc](int pos) {
        QTextCursor c(doc);
        c.setPosition(pos + 1); // the format of the character before the cursor
        return c.charFormat();
    };
    EXPECT_EQ(formatAt(2).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
    // Positions 0 and 4 lie on either side of the run at 2, so a format that spread to the whole
    // line would be caught.
    EXPECT_EQ(formatAt(0).foreground().color(), QColor(0, 0, 0));
    EXPECT_NE(formatAt(4).fontWeight(), QFont::Bold);
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(first.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
        << "the paragraph of the selection is centred";
}

TEST_F(ViewTest, HiddenBoxesStayHiddenTheKeyIsMaskedTheNumberSetReadOnly)
{
    window::Form1& f = t->form;
    view->flush();
    // The casts give the list one element type, which the range needs since the controls are of
    // different classes.
    for (const window::Control* hidden :
         {static_cast<window::Control*>(&f.Rdaxiao), static_cast<window::Control*>(&f.Rshutong),
          static_cast<window::Control*>(&f.Rdandu), static_cast<window::Control*>(&f.Tgua),
          static_cast<window::Control*>(&f.Tww[11]), static_cast<window::Control*>(&f.Cmdxiugai)})
        EXPECT_FALSE(view->widgetOf(*hidden)->isVisible()) << ToUtf8(hidden->name());
    // isVisibleTo() asks only about the chain up to the main window, so the answer does not depend
    // on the window itself being on screen.
    EXPECT_TRUE(view->widgetOf(f.Ttj)->isVisibleTo(view->mainWindow()));
    EXPECT_EQ(widget<QLineEdit>(f.Txtkey)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(widget<QLineEdit>(f.Texshu)->isReadOnly());
    EXPECT_FALSE(view->mainWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(view->mainWindow()->minimumSize(), view->mainWindow()->maximumSize()) << "a fixed size";
}

TEST_F(ViewTest, TypingPassesTheModelsKeyFilter)
{
    window::Form1& f = t->form;
    int changes = 0;
    f.Text4.onChange = [&changes] { ++changes; };
    auto* text4 = widget<QLineEdit>(f.Text4);
    text4->setFocus();

    // The box starts with "1". All three characters are refused, each with one beep, and a refused
    // key leaves the text alone and fires no Change.
    QTest::keyClicks(text4, "a-.");
    EXPECT_EQ(f.Text4.text(), u"1");
    EXPECT_EQ(text4->text(), "1");
    EXPECT_EQ(t->sim.sound.beeps.size(), 3u);
    EXPECT_EQ(changes, 0);

    // Moves the caret behind the "1"; with the caret in front, the next key would give "21"
    // instead of "12".
    QTest::keyClick(text4, Qt::Key_End);
    QTest::keyClick(text4, Qt::Key_2);
    EXPECT_EQ(f.Text4.text(), u"12");
    EXPECT_EQ(changes, 1) << "one Change per user edit";
    QTest::keyClick(text4, Qt::Key_Backspace);
    EXPECT_EQ(f.Text4.text(), u"1");
    EXPECT_EQ(changes, 2);

    // Ctrl+V arrives as character 22 and is refused: nothing is pasted.
    QGuiApplication::clipboard()->setText("999");
    // The beep list is never cleared, so the count of 4 below means one more beep after the three
    // refused keys.
    QTest::keyClick(text4, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.Text4.text(), u"1");
    EXPECT_EQ(t->sim.sound.beeps.size(), 4u);

    auto* text1 = widget<QLineEdit>(f.Text1);
    QTest::keyClicks(text1, "1,3 5");
    EXPECT_EQ(f.Text1.text(), u"13 5") << "a comma is refused, a blank accepted";

    // A box without a filter takes any key, and its paste goes through.
    auto* key = widget<QLineEdit>(f.Txtkey);
    // The clipboard still holds the "999" that Text4 has just refused, so the two boxes differ
    // only in their filter.
    QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.Txtkey.text(), u"999");
}

TEST_F(ViewTest, ModelAndWidgetTextsStayEqualBothWays)
{
    window::Form1& f = t->form;
    auto* text6 = widget<QLineEdit>(f.Text6);
    f.Text6.setText(u"");
    view->flush();
    QTest::keyClicks(text6, "123");
    view->flush();
    EXPECT_EQ(f.Text6.text(), u"12") << "never more than two characters";
    EXPECT_EQ(text6->text(), "12");

    // A Change handler that rewrites the text wins over what was typed.
    f.Tjiangjin.onChange = [&f] {
        // The replacement has exactly five characters, so it does not meet the condition itself: a
        // Change raised by this setText() would not rewrite the text again.
        if (f.Tjiangjin.text().size() > 5)
            f.Tjiangjin.setText(u"19.70");
    };
    auto* prize = widget<QLineEdit>(f.Tjiangjin);
    QTest::keyClick(prize, Qt::Key_End);
    QTest::keyClick(prize, Qt::Key_5);
    view->flush();
    EXPECT_EQ(f.Tjiangjin.text(), u"19.70");
    EXPECT_EQ(prize->text(), "19.70");

    // The multi-line stake box keeps CR LF in the model.
    auto* stakes = qobject_cast<QPlainTextEdit*>(view->widgetOf(f.Tbts));
    QTest::keyClicks(stakes, "1,2");
    QTest::keyClick(stakes, Qt::Key_Return); // refused by the filter
    EXPECT_EQ(f.Tbts.text(), u"1,2");
    // Line breaks are refused only as user input; the program itself may set several lines, and
    // the widget then shows them with a plain LF.
    f.Tbts.setText(u"1,2,4\r\n8,16");
    view->flush();
    EXPECT_EQ(stakes->toPlainText(), "1,2,4\n8,16");

    f.Text4.setSelStart(0);
    f.Text4.setSelLength(1);
    f.Text4.setFocus();
    view->flush();
    // focusWidget() names the child that holds the focus inside the window, even when the window
    // is not the active one on the desktop.
    EXPECT_EQ(view->mainWindow()->focusWidget(), view->widgetOf(f.Text4)) << "the focus request is honoured";
    EXPECT_EQ(widget<QLineEdit>(f.Text4)->selectedText(), "1");
}

TEST_F(ViewTest, ClicksDoubleClicksAndButtonsReachTheModel)
{
    window::Form1& f = t->form;
    int clicks = 0, doubles = 0, starts = 0, stops = 0, moves = 0;
    f.Label3.onClick = [&clicks] { ++clicks; };
    f.Label3.onDblClick = [&doubles] { ++doubles; };
    f.Label3.onMouseMove = [&moves] { ++moves; };
    f.Cmdzidong.onClick = [&starts] { ++starts; };
    f.Cmdstop.onClick = [&stops] { ++stops; };
    f.Label3.setCaption(u"预测号码：");
    view->flush();

    QWidget* label3 = view->widgetOf(f.Label3);
    QTest::mouseClick(label3, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(label3, Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
    QTest::mouseMove(label3, QPoint(5, 5));
    QTest::mouseMove(label3, QPoint(8, 6));
    // Only a lower bound, since the test does not depend on how many of the two moves are
    // delivered.
    EXPECT_GE(moves, 1);

    QTest::mouseClick(view->widgetOf(f.Cmdzidong), Qt::LeftButton);
    QTest::mouseClick(view->widgetOf(f.Cmdstop), Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 0) << "the stop button is disabled at start";

    // A check box: the model toggles and fires Click once.
    int checkClicks = 0;
    f.Check4.onClick = [&checkClicks] { ++checkClicks; };
    // Aims near the left edge, where the tick box is drawn, rather than at the widget's centre,
    // which is the default.
    QTest::mouseClick(view->widgetOf(f.Check4), Qt::LeftButton, {}, QPoint(6, 9));
    EXPECT_EQ(checkClicks, 1);
    EXPECT_TRUE(f.Check4.ticked());

    // The link labels go through the shell with the deployment's pages.
    QTest::mouseClick(view->widgetOf(f.Label13), Qt::LeftButton);
    ASSERT_EQ(t->sim.shell.openedUrls.size(), 1u);
    EXPECT_EQ(t->sim.shell.openedUrls[0], t->deploy.planSiteUrl);
    EXPECT_EQ(view->widgetOf(f.Label13)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view->widgetOf(f.Label4)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ViewTest, ThePointerFollowsTheModelsCursor)
{
    window::Form1& f = t->form;
    view->flush();
    // A Qt widget without a cursor of its own reports its parent's. The arrow expected on Frame1
    // therefore shows that the window's hand is not inherited there.
    auto shape = [this](const window::Control& c) { return view->widgetOf(c)->cursor().shape(); };
    EXPECT_EQ(view->mainWindow()->cursor().shape(), Qt::PointingHandCursor) << "the bare background";
    EXPECT_EQ(shape(f.Lb[4]), Qt::PointingHandCursor);
    EXPECT_EQ(shape(f.Frame1), Qt::ArrowCursor) << "a frame does not take the window's hand";
    EXPECT_EQ(shape(f.Shape2[4]), Qt::ArrowCursor);
    EXPECT_EQ(shape(f.Text4), Qt::IBeamCursor) << "an editable box keeps the text cursor";
    EXPECT_EQ(shape(f.Texshu), Qt::ArrowCursor) << "a read-only line shows the arrow";

    // The model's cursor reaches the widget whenever it changes, and goes back again.
    f.Label4.setCursor(window::Cursor::Hand);
    f.Text4.setCursor(window::Cursor::Hand);
    view->flush();
    EXPECT_EQ(shape(f.Label4), Qt::PointingHandCursor);
    EXPECT_EQ(shape(f.Text4), Qt::PointingHandCursor);
    // Default is not one fixed shape: it brings back the arrow on a label but the text cursor on
    // an editable box. Arrow, set on Text4 further down, is a different value and replaces the
    // text cursor.
    f.Label4.setCursor(window::Cursor::Default);
    f.Text4.setCursor(window::Cursor::Default);
    view->flush();
    EXPECT_EQ(shape(f.Label4), Qt::ArrowCursor);
    EXPECT_EQ(shape(f.Text4), Qt::IBeamCursor);
    f.Text4.setCursor(window::Cursor::Arrow);
    view->flush();
    EXPECT_EQ(shape(f.Text4), Qt::ArrowCursor);
}

TEST_F(ViewTest, TheSlotsAndTheMottoKeepTheirDesignedLook)
{
    window::Form1& f = t->form;
    f.Label3.setAlignment(window::Align::Centre);
    // Left is set on the slots to show that it has no effect: they stay centred below, while
    // Label3 does follow the alignment given to it.
    f.Lb.forEach([](window::Label& slot) {
        slot.setCaption(u"7");
        slot.setAlignment(window::Align::Left);
    });
    view->flush();
    EXPECT_EQ(widget<QLabel>(f.Label3)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Qt paints siblings in the order of the parent's child list, later ones on top, so a larger
    // index means in front. Comparing two indexes has meaning only for widgets with the same
    // parent.
    auto stacking = [this](const window::Control& c) {
        QWidget* w = view->widgetOf(c);
        return w->parentWidget()->children().indexOf(w);
    };
    for (std::size_t i = 0; i < f.Lb.size(); ++i) {
        EXPECT_EQ(widget<QLabel>(f.Lb[i])->alignment(), Qt::AlignCenter)
            << "the digit in its circle, slot " << i;
        EXPECT_GT(stacking(f.Lb[i]), stacking(f.Shape2[i])) << "the digit over its circle, slot " << i;
    }
    EXPECT_GT(stacking(f.Label35[0]), stacking(f.Label35[1])) << "the bright motto over its shadow";
    EXPECT_EQ(view->widgetOf(f.Label35[0])->font().family(), view->widgetOf(f.Label35[1])->font().family());
}

TEST_F(ViewTest, ArrowLabelsGiveTheThreeWindowSizes)
{
    window::Form1& f = t->form;
    f.window.setSize(window::kWidthOpen, window::kHeightOpen);
    view->flush();
    QWidget* w = view->mainWindow();
    // Without a window manager the outer size is the inside size.
    EXPECT_EQ(w->size(), QSize(639, 331));
    QTest::mouseClick(view->widgetOf(f.Label17), Qt::LeftButton);
    view->flush();
    EXPECT_EQ(w->size(), QSize(637, 203)) << "Frame1 only";
    EXPECT_GT(view->widgetOf(f.Frame1)->geometry().bottom(), 0);
    // The frame must end inside the shrunken window, or its lower edge would be cut off.
    EXPECT_LE(view->widgetOf(f.Frame1)->geometry().bottom(), 203);
    QTest::mouseClick(view->widgetOf(f.Label16), Qt::LeftButton);
    view->flush();
    EXPECT_EQ(w->size(), QSize(639, 331)) << "Frame1 and Frame2";
    EXPECT_LE(view->widgetOf(f.Frame2)->geometry().bottom(), 331);
    QTest::mouseClick(view->widgetOf(f.Label33), Qt::LeftButton);
    view->flush();
    EXPECT_EQ(w->size(), QSize(639, 478)) << "all three frames";
    EXPECT_LE(view->widgetOf(f.Frame3)->geometry().bottom(), 478);
    QTest::mouseClick(view->widgetOf(f.Label34), Qt::LeftButton);
    view->flush();
    EXPECT_EQ(w->size(), QSize(639, 331));
}

TEST_F(ViewTest, MessageBoxOpensCentredOnTheMainWindowOnceArmed)
{
    QWidget* w = view->mainWindow();
    // The model's sizes are 15 units to the pixel here, so this asks for 641 by 332 pixels. With
    // the window moved to 100, 100, the right and bottom edges become 741 and 432.
    t->form.window.setSize(641 * 15, 332 * 15);
    view->flush();
    w->move(100, 100);
    QTest::qWait(50);
    QtWindowing windowing(*view);
    ASSERT_EQ(windowing.mainWindowRect(), (ScreenRect{100, 100, 741, 432}));

    QtDialogs dialogs(w, t->sim.loop);
    // Returning nullopt leaves the box where it would open anyway. Clearing the flag before giving
    // a position makes one arming serve one box only.
    dialogs.setCentring([&](int width, int height) -> std::optional<ScreenRect> {
        if (!t->form.msgBoxHookArmed)
            return std::nullopt;
        t->form.msgBoxHookArmed = false;
        return chrome::CentreOn(windowing.mainWindowRect(), width, height);
    });
    // Arming sets a flag and does not count, so fifty calls still leave a single hook for the box
    // to use up.
    for (int tick = 0; tick < 50; ++tick)
        chrome::ArmMessageBoxCentring(t->app);
    QPoint shownAt;
    QSize shownSize;
    bool information = false;
    // Runs while the box is open. Position, size and icon are copied out first, because accept()
    // then closes the box and the reference should not be used after the call.
    dialogs.onShown = [&](QWidget& box) {
        shownAt = box.pos();
        shownSize = box.size();
        information = static_cast<QMessageBox&>(box).icon() == QMessageBox::Information;
        static_cast<QMessageBox&>(box).accept();
    };
    dialogs.messageBox(u"网络有问题或配置未知错误，请检查!", u"Tessaly", MessageIcon::Information);
    // The box's size depends on its text and font, so the expected place is worked out from the
    // size it really had.
    const ScreenRect expected = chrome::CentreOn({100, 100, 741, 432}, shownSize.width(), shownSize.height());
    EXPECT_EQ(shownAt, QPoint(expected.left, expected.top));
    EXPECT_TRUE(information);
    EXPECT_FALSE(t->form.msgBoxHookArmed) << "the box consumed the one armed hook";
}

// A question offers Yes and No: Return takes the default, Yes; Esc answers No, the safe side.
TEST_F(ViewTest, AQuestionIsAnsweredYesByReturnAndNoByEsc)
{
    QtDialogs dialogs(view->mainWindow(), t->sim.loop);
    QMessageBox::StandardButtons buttons;
    int key = Qt::Key_Return;
    dialogs.onShown = [&](QWidget& box) {
        buttons = static_cast<QMessageBox&>(box).standardButtons();
        QTest::keyClick(&box, static_cast<Qt::Key>(key));
    };
    EXPECT_TRUE(dialogs.yesNoBox(u"现在开始吗?", u"试点"));
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    key = Qt::Key_Escape;
    EXPECT_FALSE(dialogs.yesNoBox(u"现在开始吗?", u"试点"));
}

TEST_F(ViewTest, StakeBoxBackdropIsTiledAndStaysInPlaceWhenScrolling)
{
    window::Form1& f = t->form;
    ASSERT_TRUE(view->attachStakeBoxBackdrop());
    Text many;
    // Forty lines are meant to overflow the box and give the scroll bar a range; without one, both
    // pictures would be taken at the same position and prove nothing.
    for (int i = 0; i < 40; ++i)
        many += u"1,2\r\n";
    f.Tbts.setText(many);
    view->flush();
    auto* stakes = qobject_cast<QPlainTextEdit*>(view->widgetOf(f.Tbts));
    QTest::qWait(50);
    const QImage before = stakes->viewport()->grab().toImage();
    stakes->verticalScrollBar()->setValue(stakes->verticalScrollBar()->maximum() / 2);
    QTest::qWait(50);
    const QImage after = stakes->viewport()->grab().toImage();
    // Far right of the short lines there is only backdrop: the same pixels before and after.
    int same = 0, patterned = 0;
    for (int y = 0; y < std::min(before.height(), 36); ++y) {
        // Samples one pixel per row, 30 from the right edge, for at most 36 rows. Text reaching
        // that column would scroll and spoil the comparison, which is why the lines are so short.
        const QColor a = before.pixelColor(before.width() - 30, y);
        same += a == after.pixelColor(after.width() - 30, y);
        // Counts pixels that are not pure white. A blank background would also look the same
        // before and after scrolling, so equality alone would not show that the tile is drawn.
        patterned += a != QColor(255, 255, 255);
    }
    EXPECT_EQ(same, std::min(before.height(), 36));
    EXPECT_GT(patterned, 0) << "the tile, not a plain white background";
}

} // namespace
} // namespace tessaly::platform::qt
