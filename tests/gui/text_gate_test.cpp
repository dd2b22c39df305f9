// Every way text enters a box, with the real widgets: typed keys pass the key filter one by
// one; a paste, a drop and an input method's commit pass it as a whole or not at all; a line
// break never enters a single-line box or the stake box. Pasting "1,2,4\n8,16" into Tbts once
// made a 20-line settings file, and a key pasted with its line ending went out as %0A.
#include "chrome/chrome.h"
#include "gui_support.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_view.h"
#include "support/sim_app.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessaly::platform::qt {
namespace {

using testing::SimApp;

// Types the text key by key; a character without a key of its own (Chinese) is a key press
// that carries it, as a keyboard layout for it would send.
void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c == '\n')
            QTest::keyClick(w, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClicks(w, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

enum class Path
{
    Type,
    Paste,
    MiddleButton,
    Drop,
    InputMethod
};

const char* PathName(Path p)
{
    switch (p) {
    case Path::Type:
        return "type";
    case Path::Paste:
        return "paste";
    case Path::MiddleButton:
        return "middle button";
    case Path::Drop:
        return "drop";
    case Path::InputMethod:
        return "input method";
    }
    return "?";
}

struct GateCase
{
    const char* box;   // Text4 digits, Tww0 digits and commas, Tbts, Txtkey
    const char* text;  // what the user enters ("\n" a line break)
    const char* whole; // what a paste, drop or commit leaves in the empty box
    const char* typed; // what typing it key by key leaves
    int typedBeeps;    // refused keys
};

// Box kind × text: allowed, a forbidden character, a line break.
const GateCase kCases[] = {
    {"Text4", "25", "25", "25", 0},
    {"Text4", "2a5", "", "25", 1},
    {"Text4", "2\n5", "", "25", 1},
    {"Tww0", "12,34", "12,34", "12,34", 0},
    {"Tww0", "12;34", "", "1234", 1},
    {"Tww0", "12,\n34", "", "12,34", 1},
    {"Tbts", "1,2,4", "1,2,4", "1,2,4", 0},
    {"Tbts", "1,2,x", "", "1,2,", 1},
    {"Tbts", "1,2,4\n8,16", "", "1,2,48,16", 1},
    // The key box has no filter: any character is allowed, a line break never.
    {"Txtkey", "Kab-9", "Kab-9", "Kab-9", 0},
    {"Txtkey", "K\xE4\xB8\xADz", "K\xE4\xB8\xADz", "K\xE4\xB8\xADz", 0},
    {"Txtkey", "Kab9\n", "", "Kab9", 0},
};

class TextGateTest : public ::testing::TestWithParam<std::tuple<Path, GateCase>>
{
protected:
    void SetUp() override
    {
        TESSALY_REQUIRE_DISPLAY();
        t = std::make_unique<SimApp>();
        view = std::make_unique<QtView>(t->form);
        chrome::WireChrome(t->app);
        view->mainWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->mainWindow()));
    }

    window::TextBox& box(const std::string& name)
    {
        window::Form1& f = t->form;
        if (name == "Text4")
            return f.Text4;
        if (name == "Tww0")
            return f.Tww[0];
        if (name == "Tbts")
            return f.Tbts;
        return f.Txtkey;
    }

    // Enters the text by one path, as a user would.
    void enter(Path path, QWidget* w, const QString& text)
    {
        auto* plain = qobject_cast<QPlainTextEdit*>(w);
        QWidget* target = plain ? plain->viewport() : w;
        w->setFocus();
        switch (path) {
        case Path::Type:
            TypeText(w, text);
            break;
        case Path::Paste:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Path::MiddleButton:
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(5, 5));
            break;
        case Path::Drop: {
            auto* data = new QMimeData;
            data->setText(text);
            const QPointF at(5, 5);
            QDragEnterEvent enterEvent(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enterEvent);
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            delete data;
            break;
        }
        case Path::InputMethod: {
            QInputMethodEvent compose(text, {});
            QApplication::sendEvent(w, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(w, &commit);
            break;
        }
        }
        QCoreApplication::processEvents();
        view->flush();
    }

    std::unique_ptr<SimApp> t;
    std::unique_ptr<QtView> view;
};

TEST_P(TextGateTest, TextEntersAsTheBoxsFilterAllows)
{
    const auto [path, c] = GetParam();
    window::TextBox& b = box(c.box);
    b.setText(u"");
    view->flush();
    QWidget* w = view->widgetOf(b);
    ASSERT_NE(w, nullptr);
    const std::size_t beepsBefore = t->sim.sound.beeps.size();

    enter(path, w, QString::fromUtf8(c.text));

    const std::string expected = path == Path::Type ? c.typed : c.whole;
    EXPECT_EQ(ToUtf8(b.text()), expected);
    const QString shown = qobject_cast<QPlainTextEdit*>(w) ? qobject_cast<QPlainTextEdit*>(w)->toPlainText()
                                                           : qobject_cast<QLineEdit*>(w)->text();
    EXPECT_EQ(shown.toStdString(), expected) << "the widget shows the model";
    EXPECT_EQ(b.text().find_first_of(u"\r\n"), Text::npos) << "a line break got in";
    const std::size_t beeps = t->sim.sound.beeps.size() - beepsBefore;
    if (path == Path::Type)
        EXPECT_EQ(beeps, static_cast<std::size_t>(c.typedBeeps));
    else
        EXPECT_EQ(beeps, std::string(c.whole).empty() ? 1u : 0u) << "a refused text beeps once";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Path, GateCase>>& info)
{
    const auto& [path, c] = info.param;
    std::string name = std::string(PathName(path)) + "_" + c.box + "_" + std::to_string(info.index);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(PathBoxText, TextGateTest,
                         ::testing::Combine(::testing::Values(Path::Type, Path::Paste, Path::MiddleButton,
                                                              Path::Drop, Path::InputMethod),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

class ViewChromeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TESSALY_REQUIRE_DISPLAY();
        t = std::make_unique<SimApp>();
        view = std::make_unique<QtView>(t->form);
        chrome::WireChrome(t->app);
        view->mainWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->mainWindow()));
    }
    std::unique_ptr<SimApp> t;
    std::unique_ptr<QtView> view;
};

// QFont(family, 10.8) took the size as an int and made the window's font 10 pt.
TEST_F(ViewChromeTest, TheWindowFontIsTenPointEight)
{
    EXPECT_DOUBLE_EQ(view->mainWindow()->font().pointSizeF(), 10.8);
}

// Typing a lottery's name into Combo2 and pressing Enter ran the whole game switch; only a pick
// from the list is a Click.
TEST_F(ViewChromeTest, AComboBoxFiresClickOnlyOnAPickFromItsList)
{
    window::Form1& f = t->form;
    f.Combo2.clear();
    for (const char16_t* name : {u"越南河内一分彩", u"腾讯分分彩", u"越南河内五分彩"})
        f.Combo2.addItem(name);
    f.Combo2.setListIndex(0);
    int clicks = 0;
    f.Combo2.onClick = [&clicks] { ++clicks; };
    view->flush();
    auto* combo = qobject_cast<QComboBox*>(view->widgetOf(f.Combo2));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();

    combo->lineEdit()->selectAll();
    TypeText(combo->lineEdit(), QString::fromUtf8("腾讯分分彩"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QTest::keyClick(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    view->flush();
    EXPECT_EQ(clicks, 0) << "typing and keys fire no Click";
    EXPECT_EQ(f.Combo2.text(), u"腾讯分分彩") << "the typed text stays, as typed text";

    // Opened and closed without a pick, the next Enter still fires nothing.
    combo->showPopup();
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // A pick from the open list is the Click.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect item = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QCoreApplication::processEvents();
    view->flush();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.Combo2.listIndex(), 2);
}

// The ways that went around the per-path gates; the model's edge now gates them all.
class EdgeGateTest : public ViewChromeTest
{
protected:
    void settle()
    {
        QCoreApplication::processEvents();
        view->flush();
    }
    int beeps() const { return static_cast<int>(t->sim.sound.beeps.size()); }
};

// A paste whose only format is text/markdown (a Markdown editor's clipboard): the stake box's
// own check looked at text/plain only, and Qt inserted the letters and the line break.
TEST_F(EdgeGateTest, AMarkdownPasteIntoTheStakeBoxIsRefused)
{
    window::TextBox& b = t->form.Tbts;
    b.setText(u"1,2");
    settle();
    auto* w = qobject_cast<QPlainTextEdit*>(view->widgetOf(b));
    ASSERT_NE(w, nullptr);
    w->setFocus();
    auto* data = new QMimeData;
    data->setData("text/markdown", QByteArray("abc\n\n8,16"));
    QGuiApplication::clipboard()->setMimeData(data);
    const int before = beeps();
    QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(ToUtf8(b.text()), "1,2");
    EXPECT_EQ(w->toPlainText().toStdString(), "1,2");
    EXPECT_GT(beeps(), before);
}

// A key press that carries several characters (a compose sequence, an input method over XIM)
// was filtered on its first character only.
TEST_F(EdgeGateTest, AKeyPressCarryingSeveralCharactersIsFilteredWhole)
{
    struct Case
    {
        window::TextBox* box;
        const char* text;
    };
    for (const Case& c :
         {Case{&t->form.Text4, "1a"}, Case{&t->form.Tbts, "1\n2"}, Case{&t->form.Tww[0], "1;"}}) {
        c.box->setText(u"");
        settle();
        QWidget* w = view->widgetOf(*c.box);
        ASSERT_NE(w, nullptr);
        w->setFocus();
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_1, QString::fromUtf8(c.text), Qt::NoModifier);
        settle();
        for (char16_t ch : c.box->text())
            EXPECT_NE(c.box->keyFilter().find(ch), Text::npos)
                << ToUtf8(c.box->name()) << " holds " << static_cast<int>(ch) << " from \"" << c.text << "\"";
    }
    // An allowed multi-character press still enters whole.
    t->form.Tww[0].setText(u"");
    settle();
    view->widgetOf(t->form.Tww[0])->setFocus();
    QTest::sendKeyEvent(QTest::Click, view->widgetOf(t->form.Tww[0]), Qt::Key_1, QString("1,2"),
                        Qt::NoModifier);
    settle();
    EXPECT_EQ(ToUtf8(t->form.Tww[0].text()), "1,2");
}

// Qt's standard context menu actions have no object name here, so rewiring them by name
// did nothing and the menu's paste went around the gate.
TEST_F(EdgeGateTest, TheContextMenusPasteIsGated)
{
    window::TextBox& b = t->form.Tww[0];
    auto* w = qobject_cast<QLineEdit*>(view->widgetOf(b));
    ASSERT_NE(w, nullptr);
    w->setFocus();
    for (const char* clip : {"12,34", "12;\n34"}) {
        b.setText(u"");
        settle();
        QGuiApplication::clipboard()->setText(clip);
        bool pasted = false;
        QTimer::singleShot(300, [&pasted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions()) {
                if (a->objectName() == QLatin1String("edit-paste") ||
                    a->text().startsWith(QLatin1String("&Paste"))) {
                    a->trigger();
                    pasted = true;
                }
            }
            menu->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &e);
        settle();
        ASSERT_TRUE(pasted) << "the context menu had no paste";
        const std::string want = std::string(clip) == "12,34" ? "12,34" : "";
        EXPECT_EQ(ToUtf8(b.text()), want) << clip;
        EXPECT_EQ(w->text().toStdString(), want) << clip;
    }
}

} // namespace
} // namespace tessaly::platform::qt
