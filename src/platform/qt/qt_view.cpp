#include "platform/qt/qt_view.h"

#include "chrome/chrome.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>

namespace tessaly::platform::qt {

namespace {

using window::Control;

/// The character code a key press types, as the window's key filter sees it: Backspace is 8,
/// Enter 13, Ctrl+letter the control code (Ctrl+V is 22). Keys that type nothing (arrows,
/// Home, Delete, Tab) give none and reach the box untouched.
std::optional<char16_t> TypedCharacter(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
        return char16_t{8};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return char16_t{13};
    case Qt::Key_Escape:
        return char16_t{27};
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return static_cast<char16_t>(e->key() - Qt::Key_A + 1);
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return std::nullopt;
    return static_cast<char16_t>(text.at(0).unicode());
}

/// Runs the model's key filter; true when the key was consumed (dropped or replaced).
bool FilterKey(const window::TextBox& box, QKeyEvent* e, const std::function<void(const QString&)>& insert)
{
    const auto typed = TypedCharacter(e);
    if (!typed)
        return false;
    const char16_t kept = box.keyPress(*typed);
    if (kept == *typed)
        return false;
    e->accept();
    if (kept != 0 && kept >= 32)
        insert(QString(QChar(kept)));
    return true;
}

class LineEdit final : public QLineEdit
{
public:
    LineEdit(window::TextBox& box, QWidget* parent) : QLineEdit(parent), box_(box) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!FilterKey(box_, e, [this](const QString& s) { insert(s); }))
            QLineEdit::keyPressEvent(e);
    }

private:
    window::TextBox& box_;
};

class PlainEdit final : public QPlainTextEdit
{
public:
    PlainEdit(window::TextBox& box, QWidget* parent) : QPlainTextEdit(parent), box_(box) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!FilterKey(box_, e, [this](const QString& s) { insertPlainText(s); }))
            QPlainTextEdit::keyPressEvent(e);
    }
    // Scrolling blits the viewport, backdrop and all; repainting the whole viewport keeps the
    // tiles in place under the moving text instead of smearing them.
    void scrollContentsBy(int dx, int dy) override
    {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        viewport()->update();
    }

private:
    window::TextBox& box_;
};

class ShapeWidget final : public QWidget
{
public:
    ShapeWidget(window::Shape& shape, QWidget* parent) : QWidget(parent), shape_(shape)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(
            QPen(ToQColor(shape_.foreColor() == window::kBlack ? window::kBlack : shape_.foreColor()), 1));
        if (shape_.fillStyle() == window::FillStyle::Solid)
            p.setBrush(ToQColor(shape_.fillColor()));
        else
            p.setBrush(Qt::NoBrush);
        QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool round =
            shape_.shape() == window::ShapeKind::Circle || shape_.shape() == window::ShapeKind::Oval;
        const bool equalSides =
            shape_.shape() == window::ShapeKind::Circle || shape_.shape() == window::ShapeKind::Square;
        if (equalSides) {
            const qreal side = std::min(r.width(), r.height());
            r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        }
        if (round)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }

private:
    window::Shape& shape_;
};

QString PickFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char* candidate :
         {"宋体", "SimSun", "NSimSun", "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        const QString name = QString::fromUtf8(candidate);
        if (families.contains(name))
            return name;
    }
    return QFont().family();
}

QString PickKaiFamily(const QString& fallback)
{
    const QStringList families = QFontDatabase::families();
    for (const char* candidate : {"楷体", "KaiTi", "AR PL UKai CN"}) {
        const QString name = QString::fromUtf8(candidate);
        if (families.contains(name))
            return name;
    }
    return fallback;
}

QPixmap MakeBackdropTile()
{
    // A light pattern of our own, 100 x 100 pixels: pale paper with a faint lattice.
    QImage image(100, 100, QImage::Format_RGB888);
    image.fill(QColor(250, 246, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(234, 224, 196), 1));
    for (int i = -100; i < 100; i += 25) {
        p.drawLine(i, 0, i + 100, 100);
        p.drawLine(i + 100, 0, i, 100);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 232, 214));
    for (int y = 0; y < 100; y += 50)
        for (int x = 0; x < 100; x += 50)
            p.drawEllipse(QPointF(x + 12.5, y + 12.5), 3, 3);
    return QPixmap::fromImage(image);
}

/// The widget has the keyboard focus of its window (whether or not the window is active).
bool HasFocus(const QWidget* widget)
{
    return widget->window()->focusWidget() == widget;
}

Qt::Alignment ToQAlign(window::Align align)
{
    switch (align) {
    case window::Align::Centre:
        return Qt::AlignHCenter;
    case window::Align::Right:
        return Qt::AlignRight;
    case window::Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

/// Multi-line boxes keep CR LF in the model; the toolkit's plain text breaks at LF.
QString ToWidgetText(const window::TextBox& box)
{
    QString text = ToQString(box.text());
    if (box.multiLine())
        text.replace(CrLf(), QStringLiteral("\n"));
    return text;
}

Text ToModelText(const window::TextBox& box, QString text)
{
    if (box.multiLine()) {
        text.replace(CrLf(), QStringLiteral("\n"));
        text.replace(QStringLiteral("\n"), CrLf());
    }
    return FromQString(text);
}

/// A model position (CR LF counting two) as a position in the widget's text (LF only), and back.
int ToWidgetPos(const Text& text, int at)
{
    int pos = at;
    for (int i = 0; i < at && i < static_cast<int>(text.size()); ++i) {
        if (TextView(text).substr(static_cast<std::size_t>(i)).starts_with(kCrLf))
            --pos;
    }
    return pos;
}

int ToModelPos(const Text& text, int widgetPos)
{
    int model = 0;
    for (int seen = 0; model < static_cast<int>(text.size()) && seen < widgetPos; ++model) {
        if (TextView(text).substr(static_cast<std::size_t>(model)).starts_with(kCrLf))
            continue;
        ++seen;
    }
    return model;
}

/// Rebuilds a rich-text widget from the model: the plain text in paragraphs split at CR LF,
/// the colour and bold runs, the centred paragraphs.
void RenderRich(QTextEdit* edit, const window::RichTextBox& box)
{
    QTextDocument* doc = edit->document();
    const int scroll = edit->verticalScrollBar()->value();
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();

    QTextCharFormat plain;
    plain.setForeground(ToQColor(box.foreColor()));
    plain.setFontWeight(QFont::Normal);

    const Text& t = box.text();
    const auto& runs = box.runs();
    std::size_t run = 0;
    int paragraph = 0;
    auto alignBlock = [&] {
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(box.paragraphCentred(paragraph) ? Qt::AlignHCenter : Qt::AlignLeft);
        cursor.setBlockFormat(block);
    };
    alignBlock();
    QString pending;
    QTextCharFormat pendingFormat = plain;
    auto flush = [&] {
        if (!pending.isEmpty())
            cursor.insertText(pending, pendingFormat);
        pending.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (TextView(t).substr(i).starts_with(kCrLf)) {
            flush();
            cursor.insertBlock();
            ++paragraph;
            alignBlock();
            ++i;
            continue;
        }
        const int at = static_cast<int>(i);
        while (run < runs.size() && runs[run].start + runs[run].length <= at)
            ++run;
        QTextCharFormat format = plain;
        if (run < runs.size() && runs[run].start <= at) {
            format.setForeground(ToQColor(runs[run].color));
            format.setFontWeight(runs[run].bold ? QFont::Bold : QFont::Normal);
        }
        if (format != pendingFormat) {
            flush();
            pendingFormat = format;
        }
        pending.append(QChar(c == u'\n' || c == u'\r' ? u' ' : c));
    }
    flush();
    cursor.endEditBlock();
    edit->verticalScrollBar()->setValue(scroll);
}

} // namespace

QtView::QtView(window::Form1& form) : form_(form)
{
    family_ = PickFamily();
    build();
    form_.forEachControl([this](Control& c) { c.setObserver(this); });
    for (auto& [control, widget] : widgets_)
        sync(*const_cast<Control*>(control));
    sync(form_.window);
}

QtView::~QtView()
{
    form_.forEachControl([](Control& c) { c.setObserver(nullptr); });
    delete main_;
}

QWidget* QtView::widgetOf(const Control& control) const
{
    const auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

void QtView::build()
{
    main_ = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                     Qt::CustomizeWindowHint);
    main_->setFont(QFont(family_, 10.8));
    main_->setMouseTracking(true);
    main_->installEventFilter(this);
    widgets_[&form_.window] = main_;
    controls_[main_] = &form_.window;

    // Frames first, so the controls find their parents.
    for (window::Frame* frame : {&form_.Frame1, &form_.Frame2, &form_.Frame3, &form_.Frame4})
        create(*frame, frame == &form_.Frame4 ? widgets_.at(&form_.Frame3) : main_);
    form_.forEachControl([this](Control& c) {
        if (widgets_.count(&c) || dynamic_cast<window::Timer*>(&c))
            return;
        const auto place = PlacementOf(c.name(), c.index());
        QWidget* parent = main_;
        if (place) {
            switch (place->parent) {
            case Parent::Frame1:
                parent = widgets_.at(&form_.Frame1);
                break;
            case Parent::Frame2:
                parent = widgets_.at(&form_.Frame2);
                break;
            case Parent::Frame3:
                parent = widgets_.at(&form_.Frame3);
                break;
            case Parent::Frame4:
                parent = widgets_.at(&form_.Frame4);
                break;
            case Parent::Window:
                break;
            }
        }
        create(c, parent);
    });
    // The digits sit on their circles; the bright copy of the motto lies over its shadow.
    form_.Lb.forEach([this](window::Label& slot) { widgets_.at(&slot)->raise(); });
    widgets_.at(&form_.Label35[0])->raise();

    // The pointer: the hand over the hover labels, the slots and the bare background; the
    // ordinary arrow elsewhere, so the frames and other labels do not inherit the hand.
    const auto hand = chrome::HandCursorControls(form_);
    for (auto& [control, widget] : widgets_) {
        if (std::find(hand.begin(), hand.end(), control) != hand.end())
            widget->setCursor(Qt::PointingHandCursor);
        else if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractScrollArea*>(widget))
            widget->setCursor(Qt::ArrowCursor);
    }
}

QWidget* QtView::create(Control& control, QWidget* parent)
{
    const QFont small(family_, 9);
    QWidget* widget = nullptr;
    QObject* mouseTarget = nullptr;

    if (dynamic_cast<window::RichTextBox*>(&control)) {
        // The rich-text boxes are the program's output: the user reads them, the program writes.
        auto* edit = new QTextEdit(parent);
        edit->setReadOnly(true);
        edit->setAcceptRichText(false);
        edit->setLineWrapMode(QTextEdit::NoWrap);
        edit->document()->setDocumentMargin(2);
        widget = edit;
        mouseTarget = edit->viewport();
    } else if (auto* box = dynamic_cast<window::TextBox*>(&control)) {
        if (box->multiLine()) {
            auto* edit = new PlainEdit(*box, parent);
            edit->document()->setDocumentMargin(2);
            connect(edit, &QPlainTextEdit::textChanged, this, [this, box, edit] {
                if (!syncing_)
                    userEditedText(*box, edit->toPlainText(), edit->textCursor().position());
            });
            widget = edit;
            mouseTarget = edit->viewport();
        } else {
            auto* edit = new LineEdit(*box, parent);
            connect(edit, &QLineEdit::textEdited, this, [this, box, edit](const QString& text) {
                userEditedText(*box, text, edit->cursorPosition());
            });
            widget = edit;
        }
        focusSeen_[box] = box->focusRequests();
    } else if (dynamic_cast<window::Label*>(&control)) {
        auto* l = new QLabel(parent);
        l->setWordWrap(false);
        widget = l;
    } else if (auto* button = dynamic_cast<window::CommandButton*>(&control)) {
        auto* b = new QPushButton(parent);
        connect(b, &QPushButton::clicked, this, [button] { button->click(); });
        widget = b;
    } else if (auto* check = dynamic_cast<window::CheckBox*>(&control)) {
        auto* b = new QCheckBox(parent);
        connect(b, &QCheckBox::clicked, this, [this, check] {
            check->click();
            sync(*check); // the model decides the state, whatever the widget toggled to
        });
        widget = b;
    } else if (auto* option = dynamic_cast<window::OptionButton*>(&control)) {
        auto* b = new QRadioButton(parent);
        b->setAutoExclusive(false); // the model keeps the group's one choice
        connect(b, &QRadioButton::clicked, this, [this, option] {
            option->click();
            for (window::OptionButton* other : option->group)
                sync(*other);
            sync(*option);
        });
        widget = b;
    } else if (auto* combo = dynamic_cast<window::ComboBox*>(&control)) {
        auto* b = new QComboBox(parent);
        b->setEditable(true);
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setMaxVisibleItems(12);
        connect(b, &QComboBox::activated, this, [this, combo](int index) {
            combo->setListIndex(index);
            sync(*combo);
        });
        connect(b->lineEdit(), &QLineEdit::textEdited, this,
                [combo](const QString& text) { combo->setTypedText(FromQString(text)); });
        widget = b;
    } else if (auto* shape = dynamic_cast<window::Shape*>(&control)) {
        widget = new ShapeWidget(*shape, parent);
    } else if (dynamic_cast<window::Frame*>(&control)) {
        widget = new QGroupBox(parent);
    } else {
        return nullptr;
    }

    widget->setFont(small);
    if (const auto place = PlacementOf(control.name(), control.index()))
        widget->setGeometry(place->x, place->y, place->width, place->height);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    controls_[widget] = &control;
    if (mouseTarget) {
        static_cast<QWidget*>(mouseTarget)->setMouseTracking(true);
        mouseTarget->installEventFilter(this);
        controls_[mouseTarget] = &control;
    }
    widgets_[&control] = widget;
    return widget;
}

void QtView::userEditedText(window::TextBox& box, const QString& text, int cursor)
{
    const Text typed = ToModelText(box, text);
    box.setText(typed); // fires Change when the content differs
    // The model puts the caret at the start of a new content; the user's caret is where they
    // typed, unless a Change handler moved it or rewrote the text.
    if (box.text() == typed && box.selStart() == 0 && box.selLength() == 0)
        box.setSelStart(box.multiLine() ? ToModelPos(box.text(), cursor) : cursor);
}

void QtView::controlChanged(Control& control)
{
    if (dirtySet_.insert(&control).second)
        dirty_.push_back(&control);
    scheduleFlush();
}

void QtView::scheduleFlush()
{
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void QtView::flush()
{
    flushQueued_ = false;
    std::vector<Control*> work;
    work.swap(dirty_);
    dirtySet_.clear();
    for (Control* control : work)
        sync(*control);
}

void QtView::syncCommon(Control& control, QWidget* widget)
{
    widget->setVisible(control.visible());
    widget->setEnabled(control.enabled());
    widget->setToolTip(ToQString(control.toolTip()));
}

void QtView::sync(Control& control)
{
    if (&control == &form_.window) {
        main_->setWindowTitle(ToQString(form_.window.caption()));
        applyWindowSize();
        return;
    }
    QWidget* widget = widgetOf(control);
    if (!widget)
        return;
    syncing_ = true;
    syncCommon(control, widget);
    QPalette palette = widget->palette();

    if (auto* rich = dynamic_cast<window::RichTextBox*>(&control)) {
        auto* edit = static_cast<QTextEdit*>(widget);
        RenderRich(edit, *rich);
        // The box hides its selection while it has no focus, as the window's boxes do.
        if (HasFocus(edit)) {
            QTextCursor c = edit->textCursor();
            c.setPosition(ToWidgetPos(rich->text(), rich->selStart()));
            c.setPosition(ToWidgetPos(rich->text(), rich->selStart() + rich->selLength()),
                          QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
        }
    } else if (auto* box = dynamic_cast<window::TextBox*>(&control)) {
        auto& seen = focusSeen_[box];
        if (box->focusRequests() != seen) {
            seen = box->focusRequests();
            widget->setFocus(Qt::OtherFocusReason);
        }
        palette.setColor(QPalette::Text, ToQColor(box->foreColor()));
        palette.setColor(QPalette::Base, ToQColor(box->backColor()));
        const int start = box->multiLine() ? ToWidgetPos(box->text(), box->selStart()) : box->selStart();
        const int end = box->multiLine() ? ToWidgetPos(box->text(), box->selStart() + box->selLength())
                                         : box->selStart() + box->selLength();
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            if (line->text() != ToWidgetText(*box))
                line->setText(ToWidgetText(*box));
            line->setEchoMode(box->masked() ? QLineEdit::Password : QLineEdit::Normal);
            line->setReadOnly(box->locked());
            line->setMaxLength(box->maxLength() > 0 ? box->maxLength() : 32767);
            line->setAlignment(ToQAlign(box->alignment()) | Qt::AlignVCenter);
            if (box->selLength() > 0 && HasFocus(line))
                line->setSelection(start, end - start);
            else if (line->cursorPosition() != start && box->selLength() == 0)
                line->setCursorPosition(start);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            if (plain->toPlainText() != ToWidgetText(*box))
                plain->setPlainText(ToWidgetText(*box));
            plain->setReadOnly(box->locked());
            QTextCursor c = plain->textCursor();
            c.setPosition(std::min(start, static_cast<int>(plain->document()->characterCount()) - 1));
            if (end > start && HasFocus(plain))
                c.setPosition(std::min(end, static_cast<int>(plain->document()->characterCount()) - 1),
                              QTextCursor::KeepAnchor);
            plain->setTextCursor(c);
        }
    } else if (auto* label = dynamic_cast<window::Label*>(&control)) {
        auto* l = static_cast<QLabel*>(widget);
        l->setText(CaptionText(label->caption()));
        palette.setColor(QPalette::WindowText, ToQColor(label->foreColor()));
        palette.setColor(QPalette::Window, ToQColor(label->backColor()));
        l->setAutoFillBackground(label->opaque());
        Qt::Alignment align = ToQAlign(label->alignment()) | Qt::AlignTop;
        if (label->name() == u"Lb")
            align = Qt::AlignCenter; // a slot's digit sits in the middle of its circle
        l->setAlignment(align);
        QFont font = l->font();
        if (label->name() == u"Label35")
            font.setFamily(PickKaiFamily(family_));
        font.setPointSizeF(label->fontSize() > 0 ? label->fontSize() : 9);
        font.setBold(label->bold());
        l->setFont(font);
    } else if (auto* button = dynamic_cast<window::CommandButton*>(&control)) {
        static_cast<QPushButton*>(widget)->setText(ToQString(button->caption()));
    } else if (auto* check = dynamic_cast<window::CheckBox*>(&control)) {
        auto* b = static_cast<QCheckBox*>(widget);
        b->setText(ToQString(check->caption()));
        b->setChecked(check->ticked());
        palette.setColor(QPalette::WindowText, ToQColor(check->foreColor()));
    } else if (auto* option = dynamic_cast<window::OptionButton*>(&control)) {
        auto* b = static_cast<QRadioButton*>(widget);
        b->setText(ToQString(option->caption()));
        b->setChecked(option->value());
    } else if (auto* combo = dynamic_cast<window::ComboBox*>(&control)) {
        auto* b = static_cast<QComboBox*>(widget);
        QSignalBlocker block(b);
        QStringList items;
        for (const Text& item : combo->list())
            items << ToQString(item);
        QStringList shown;
        for (int i = 0; i < b->count(); ++i)
            shown << b->itemText(i);
        if (shown != items) {
            b->clear();
            b->addItems(items);
        }
        b->setCurrentIndex(combo->listIndex());
        if (b->currentText() != ToQString(combo->text()))
            b->setEditText(ToQString(combo->text()));
    } else if (dynamic_cast<window::Shape*>(&control)) {
        widget->update();
    } else if (auto* frame = dynamic_cast<window::Frame*>(&control)) {
        static_cast<QGroupBox*>(widget)->setTitle(ToQString(frame->caption()));
    }
    widget->setPalette(palette);
    syncing_ = false;
}

void QtView::applyWindowSize()
{
    // The model's sizes are the window's outer size in twips, 15 to the pixel; the toolkit
    // sizes the inside, so the frame the window manager adds is taken off.
    const int width = static_cast<int>(std::lround(form_.window.widthTwips() / 15.0));
    const int height = static_cast<int>(std::lround(form_.window.heightTwips() / 15.0));
    QSize decoration(0, 0);
    if (main_->isVisible())
        decoration = main_->frameGeometry().size() - main_->geometry().size();
    // A fixed size: the window cannot be resized or maximised.
    main_->setFixedSize(std::max(1, width - decoration.width()), std::max(1, height - decoration.height()));
}

bool QtView::attachStakeBoxBackdrop()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(widgetOf(form_.Tbts));
    if (!edit)
        return false;
    static const QPixmap tile = MakeBackdropTile();
    QPalette palette = edit->viewport()->palette();
    palette.setBrush(QPalette::Base, QBrush(tile));
    edit->viewport()->setPalette(palette);
    edit->viewport()->setAutoFillBackground(true);
    QPalette outer = edit->palette();
    outer.setBrush(QPalette::Base, QBrush(tile));
    edit->setPalette(outer);
    return true;
}

bool QtView::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = controls_.find(watched);
    if (it == controls_.end())
        return false;
    Control& control = *it->second;
    auto* widget = widgetOf(control);
    // Buttons, check boxes, option buttons and combo boxes raise Click through their signals.
    const bool ownClick = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (!ownClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            doubleClicked_ = watched;
            control.dblClick();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (!ownClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release that ends a double click raises no second Click.
            if (doubleClicked_ == watched)
                doubleClicked_ = nullptr;
            else if (static_cast<QWidget*>(watched)->rect().contains(
                         static_cast<QMouseEvent*>(event)->position().toPoint()))
                control.click();
        }
        break;
    case QEvent::MouseMove:
        control.mouseMove();
        break;
    case QEvent::Show:
        if (watched == main_)
            QTimer::singleShot(0, this, [this] { applyWindowSize(); });
        break;
    default:
        break;
    }
    return false;
}

} // namespace tessaly::platform::qt
