#include "platform/qt/qt_view.h"

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_layout.h"
#include "window/paint.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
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

/// A text widget's key presses go to its binding's input first; true means consumed.
using KeyHook = std::function<bool(QKeyEvent*)>;
/// The one gate of text that enters a box as a whole (paste by any key or the context menu,
/// the middle button's selection, a drop, an input method's commit): true lets all of it in,
/// false none of it.
using InsertGate = std::function<bool(const QString&)>;

bool Allowed(const InsertGate& gate, const QString& text)
{
    return !gate || gate(text);
}

// An input method's commit that the gate refuses: the composition ends and nothing enters.
void GatedInputMethod(QInputMethodEvent* e, const InsertGate& gate,
                      const std::function<void(QInputMethodEvent*)>& base)
{
    if (e->commitString().isEmpty() || Allowed(gate, e->commitString())) {
        base(e);
        return;
    }
    QInputMethodEvent cleared;
    base(&cleared);
    e->accept();
}

class LineEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    KeyHook onKey;
    InsertGate allowInsert;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (onKey && onKey(e))
            return;
        if (e->matches(QKeySequence::Paste)) { // Ctrl+V in a box without a filter, Shift+Insert
            e->accept();
            pasteFrom(QClipboard::Clipboard);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
            }
        }
        menu->exec(e->globalPos());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // X11 pastes the selection with the middle button.
        if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
            e->accept();
            deselect();
            pasteFrom(QClipboard::Selection);
            return;
        }
        QLineEdit::mouseReleaseEvent(e);
    }
    void dropEvent(QDropEvent* e) override
    {
        if (e->mimeData()->hasText() && !Allowed(allowInsert, e->mimeData()->text())) {
            e->ignore();
            return;
        }
        QLineEdit::dropEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        GatedInputMethod(e, allowInsert, [this](QInputMethodEvent* ev) { QLineEdit::inputMethodEvent(ev); });
    }

private:
    void pasteFrom(QClipboard::Mode mode)
    {
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (isReadOnly() || text.isEmpty() || !Allowed(allowInsert, text))
            return;
        insert(text); // as the user's edit: textEdited follows
    }
};

class PlainEdit final : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    KeyHook onKey;
    InsertGate allowInsert;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!onKey || !onKey(e))
            QPlainTextEdit::keyPressEvent(e);
    }
    // Paste by key or menu, the middle button and a drop all arrive here.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasText() && !Allowed(allowInsert, source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        GatedInputMethod(e, allowInsert,
                         [this](QInputMethodEvent* ev) { QPlainTextEdit::inputMethodEvent(ev); });
    }
    // Scrolling blits the viewport, backdrop and all; repainting the whole viewport keeps the
    // tiles in place under the moving text instead of smearing them.
    void scrollContentsBy(int dx, int dy) override
    {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        viewport()->update();
    }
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

/// The window's faces among the toolkit's families.
window::Faces PickFaces()
{
    const QStringList families = QFontDatabase::families();
    return window::PickFaces([&](TextView name) { return families.contains(ToQString(name)); },
                             FromQString(QFont().family()));
}

/// The backdrop tile as the toolkit's picture.
QPixmap BackdropPixmap()
{
    const window::Tile& tile = window::StakeBoxBackdrop();
    QImage image(tile.width, tile.height, QImage::Format_RGB888);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            const window::Rgb c = tile.at(x, y);
            image.setPixelColor(x, y, QColor(c.r, c.g, c.b));
        }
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

/// What a binding needs from the view when it makes its widget.
struct BindContext
{
    QWidget* parent = nullptr;
    Look look;
    QString kaiFamily;
    /// Brings another control's widget up to date now (an option button's group).
    std::function<void(Control&)> syncNow;
};

/// The pointer when the model asks for no particular one.
enum class DefaultCursor
{
    /// The ordinary arrow, so that a control does not take the hand of the window it lies on.
    Arrow,
    /// The widget's own: the text cursor of an editable box.
    Widget
};

} // namespace

class ControlBinding
{
public:
    virtual ~ControlBinding() = default;
    ControlBinding(const ControlBinding&) = delete;
    ControlBinding& operator=(const ControlBinding&) = delete;

    Control& control() const { return control_; }
    QWidget* widget() const { return widget_; }
    /// The widgets whose events are the control's: the widget, and a scroll area's viewport.
    const std::vector<QWidget*>& watched() const { return watched_; }

    /// Sync: brings the widget up to date with the model (the common properties, the kind's
    /// own, the pointer).
    virtual void sync()
    {
        syncing_ = true;
        widget_->setVisible(control_.visible());
        widget_->setEnabled(control_.enabled());
        widget_->setToolTip(ToQString(control_.toolTip()));
        QPalette palette = widget_->palette();
        syncKind(palette);
        widget_->setPalette(palette);
        syncCursor();
        syncing_ = false;
    }

    /// Input: connects the widget's signals to the model, once, right after it is made. Every
    /// way the user changes a control's value goes through here.
    virtual void connectInput() = 0;

    /// Input of the pointer, the same for every kind: a left click raises Click (a button,
    /// check box, option button or combo box raises it through its own signal instead), a
    /// double click DblClick, a move MouseMove.
    virtual void widgetEvent(QObject* watched, QEvent* event)
    {
        const bool ownClick = raisesOwnClick();
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (!ownClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                doubleClicked_ = watched;
                control_.dblClick();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (!ownClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The release that ends a double click raises no second Click.
                if (doubleClicked_ == watched)
                    doubleClicked_ = nullptr;
                else if (static_cast<QWidget*>(watched)->rect().contains(
                             static_cast<QMouseEvent*>(event)->position().toPoint()))
                    control_.click();
            }
            break;
        case QEvent::MouseMove:
            control_.mouseMove();
            break;
        default:
            break;
        }
    }

protected:
    ControlBinding(Control& control, QWidget* widget, DefaultCursor cursor)
        : control_(control), widget_(widget), watched_{widget}, defaultCursor_(cursor)
    {}

    /// The kind's own properties; `palette` goes to the widget afterwards.
    virtual void syncKind(QPalette& palette) = 0;
    virtual bool raisesOwnClick() const { return false; }
    void alsoWatch(QWidget* widget) { watched_.push_back(widget); }
    /// True while the binding writes to its widget, so that the widget's change signals are
    /// not taken for the user's input.
    bool syncing() const { return syncing_; }

    void syncCursor()
    {
        const window::Cursor wanted = control_.cursor();
        // A text widget resets its own cursor when it becomes read-only or editable, so the
        // model's cursor goes on it again after every sync.
        if (shownCursor_ == wanted && !overridden_)
            return;
        shownCursor_ = wanted;
        if (wanted == window::Cursor::Default && defaultCursor_ == DefaultCursor::Widget) {
            // The widget's own cursor, which it changes itself (a read-only line shows the
            // arrow); put back what it had before the model asked for another.
            if (overridden_) {
                if (ownCursor_)
                    widget_->setCursor(*ownCursor_);
                else
                    widget_->unsetCursor();
                overridden_ = false;
            }
            return;
        }
        if (defaultCursor_ == DefaultCursor::Widget && !overridden_) {
            ownCursor_ =
                widget_->testAttribute(Qt::WA_SetCursor) ? std::optional(widget_->cursor()) : std::nullopt;
            overridden_ = true;
        }
        widget_->setCursor(wanted == window::Cursor::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

private:
    Control& control_;
    QWidget* widget_;
    std::vector<QWidget*> watched_;
    DefaultCursor defaultCursor_;
    std::optional<window::Cursor> shownCursor_;
    /// A text widget's own cursor while the model's one replaces it.
    bool overridden_ = false;
    std::optional<QCursor> ownCursor_;
    bool syncing_ = false;
    const QObject* doubleClicked_ = nullptr;
};

namespace {

// --- The window --------------------------------------------------------------------------------

class WindowBinding final : public ControlBinding
{
public:
    WindowBinding(window::WindowFrame& window, const QString& family)
        : ControlBinding(window, MakeWindow(family), DefaultCursor::Arrow), window_(window)
    {}

    void sync() override
    {
        widget()->setWindowTitle(ToQString(window_.caption()));
        applySize();
        syncCursor();
    }

    void connectInput() override {}

    void widgetEvent(QObject* watched, QEvent* event) override
    {
        ControlBinding::widgetEvent(watched, event);
        // Once shown, the window manager's frame is known and the inside size can be set.
        if (event->type() == QEvent::Show && watched == widget())
            QTimer::singleShot(0, widget(), [this] { applySize(); });
    }

protected:
    void syncKind(QPalette&) override {}

private:
    static QWidget* MakeWindow(const QString& family)
    {
        auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                           Qt::CustomizeWindowHint);
        // QFont(family, 10.8) would take the size as an int: 10 pt.
        QFont font(family);
        font.setPointSizeF(10.8);
        w->setFont(font);
        return w;
    }

    void applySize()
    {
        // The model's sizes are the window's outer size in twips, 15 to the pixel; the toolkit
        // sizes the inside, so the frame the window manager adds is taken off.
        QWidget* w = widget();
        const int width = static_cast<int>(std::lround(window_.widthTwips() / 15.0));
        const int height = static_cast<int>(std::lround(window_.heightTwips() / 15.0));
        QSize decoration(0, 0);
        if (w->isVisible())
            decoration = w->frameGeometry().size() - w->geometry().size();
        // A fixed size: the window cannot be resized or maximised.
        w->setFixedSize(std::max(1, width - decoration.width()), std::max(1, height - decoration.height()));
    }

    window::WindowFrame& window_;
};

// --- Text boxes --------------------------------------------------------------------------------

/// Where the user's typing enters a text box, single- or multi-line: a typed key passes the
/// model's key filter first; the edited text is then written into the model, which fires
/// Change. Anything else that brings text from the user into a box belongs here too.
class TextInput
{
public:
    explicit TextInput(window::TextBox& box) : box_(box) {}

    /// A key press; true when the model's key filter consumed it (dropped it, or replaced it
    /// by the character handed to `insert`).
    bool keyPressed(QKeyEvent* e, const std::function<void(const QString&)>& insert) const
    {
        const auto typed = TypedCharacter(e);
        if (!typed)
            return false;
        const char16_t kept = box_.keyPress(*typed);
        if (kept == *typed)
            return false;
        e->accept();
        if (kept != 0 && kept >= 32)
            insert(QString(QChar(kept)));
        return true;
    }

    /// Text that enters as a whole: the model's gate takes all of it or none (with a beep).
    bool insertAllowed(const QString& text) const { return box_.insertAllowed(FromQString(text)); }

    /// The widget's text after the user's edit, the caret at widget position `cursor`. Whatever
    /// way the text came (a key press of several characters, a menu's paste, a drop of a kind
    /// the widget's own checks do not see), the part it inserted passes the model's gate here;
    /// false when the gate refused it (with its beep): the model keeps its text and the widget
    /// is to be brought back to it.
    [[nodiscard]] bool edited(const QString& text, int cursor) const
    {
        const Text typed = ToModelText(box_, text);
        return box_.takeEdit(typed, box_.multiLine() ? ToModelPos(typed, cursor) : cursor);
    }

private:
    window::TextBox& box_;
};

/// What single- and multi-line boxes share: the focus request, the colours, the input.
class TextBinding : public ControlBinding
{
protected:
    TextBinding(window::TextBox& box, QWidget* widget)
        : ControlBinding(box, widget, DefaultCursor::Widget), box_(box), input_(box),
          focusSeen_(box.focusRequests())
    {}

    void syncKind(QPalette& palette) final
    {
        if (box_.focusRequests() != focusSeen_) {
            focusSeen_ = box_.focusRequests();
            widget()->setFocus(Qt::OtherFocusReason);
        }
        palette.setColor(QPalette::Text, ToQColor(box_.foreColor()));
        palette.setColor(QPalette::Base, ToQColor(box_.backColor()));
        syncText();
    }
    virtual void syncText() = 0;

    window::TextBox& box_;
    TextInput input_;

private:
    int focusSeen_;
};

class LineBinding final : public TextBinding
{
public:
    LineBinding(window::TextBox& box, const BindContext& context)
        : TextBinding(box, new LineEdit(context.parent)), edit_(static_cast<LineEdit*>(widget()))
    {}

    void connectInput() override
    {
        edit_->onKey = [this](QKeyEvent* e) {
            return input_.keyPressed(e, [this](const QString& s) { edit_->insert(s); });
        };
        edit_->allowInsert = [this](const QString& text) { return input_.insertAllowed(text); };
        QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
            if (!input_.edited(text, edit_->cursorPosition()))
                sync(); // refused: the widget shows the model's text again
        });
    }

private:
    void syncText() override
    {
        const int start = box_.selStart();
        const int end = box_.selStart() + box_.selLength();
        if (edit_->text() != ToWidgetText(box_))
            edit_->setText(ToWidgetText(box_));
        edit_->setEchoMode(box_.masked() ? QLineEdit::Password : QLineEdit::Normal);
        edit_->setReadOnly(box_.locked());
        edit_->setMaxLength(box_.maxLength() > 0 ? box_.maxLength() : 32767);
        edit_->setAlignment(ToQAlign(box_.alignment()) | Qt::AlignVCenter);
        if (box_.selLength() > 0 && HasFocus(edit_))
            edit_->setSelection(start, end - start);
        else if (edit_->cursorPosition() != start && box_.selLength() == 0)
            edit_->setCursorPosition(start);
    }

    LineEdit* edit_;
};

class PlainBinding final : public TextBinding
{
public:
    PlainBinding(window::TextBox& box, const BindContext& context)
        : TextBinding(box, new PlainEdit(context.parent)), edit_(static_cast<PlainEdit*>(widget()))
    {
        edit_->document()->setDocumentMargin(2);
        alsoWatch(edit_->viewport());
    }

    void connectInput() override
    {
        edit_->onKey = [this](QKeyEvent* e) {
            return input_.keyPressed(e, [this](const QString& s) { edit_->insertPlainText(s); });
        };
        edit_->allowInsert = [this](const QString& text) { return input_.insertAllowed(text); };
        QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] {
            if (!syncing() && !input_.edited(edit_->toPlainText(), edit_->textCursor().position()))
                sync(); // refused: the widget shows the model's text again
        });
    }

private:
    void syncText() override
    {
        const int start = ToWidgetPos(box_.text(), box_.selStart());
        const int end = ToWidgetPos(box_.text(), box_.selStart() + box_.selLength());
        if (edit_->toPlainText() != ToWidgetText(box_))
            edit_->setPlainText(ToWidgetText(box_));
        edit_->setReadOnly(box_.locked());
        QTextCursor c = edit_->textCursor();
        const int last = static_cast<int>(edit_->document()->characterCount()) - 1;
        c.setPosition(std::min(start, last));
        if (end > start && HasFocus(edit_))
            c.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
        edit_->setTextCursor(c);
    }

    PlainEdit* edit_;
};

/// The rich-text boxes are the program's output: the user reads them, the program writes.
class RichBinding final : public ControlBinding
{
public:
    RichBinding(window::RichTextBox& box, const BindContext& context)
        : ControlBinding(box, new QTextEdit(context.parent), DefaultCursor::Widget), box_(box),
          edit_(static_cast<QTextEdit*>(widget()))
    {
        edit_->setReadOnly(true);
        edit_->setAcceptRichText(false);
        edit_->setLineWrapMode(QTextEdit::NoWrap);
        edit_->document()->setDocumentMargin(2);
        alsoWatch(edit_->viewport());
    }

    void connectInput() override {} // read-only: the pointer is its only input

private:
    void syncKind(QPalette&) override
    {
        RenderRich(edit_, box_);
        // The box hides its selection while it has no focus, as the window's boxes do.
        if (HasFocus(edit_)) {
            QTextCursor c = edit_->textCursor();
            c.setPosition(ToWidgetPos(box_.text(), box_.selStart()));
            c.setPosition(ToWidgetPos(box_.text(), box_.selStart() + box_.selLength()),
                          QTextCursor::KeepAnchor);
            edit_->setTextCursor(c);
        }
    }

    window::RichTextBox& box_;
    QTextEdit* edit_;
};

// --- Labels, buttons, lists, shapes, frames ------------------------------------------------------

class LabelBinding final : public ControlBinding
{
public:
    LabelBinding(window::Label& label, const BindContext& context)
        : ControlBinding(label, new QLabel(context.parent), DefaultCursor::Arrow), label_(label),
          ui_(static_cast<QLabel*>(widget())), look_(context.look),
          face_(context.look.face == Face::Kai ? context.kaiFamily : QString())
    {
        ui_->setWordWrap(false);
    }

    void connectInput() override {} // the pointer is its only input

private:
    void syncKind(QPalette& palette) override
    {
        ui_->setText(CaptionText(label_.caption()));
        palette.setColor(QPalette::WindowText, ToQColor(label_.foreColor()));
        palette.setColor(QPalette::Window, ToQColor(label_.backColor()));
        ui_->setAutoFillBackground(label_.opaque());
        ui_->setAlignment(look_.centred ? Qt::AlignCenter : ToQAlign(label_.alignment()) | Qt::AlignTop);
        QFont font = ui_->font();
        if (!face_.isEmpty())
            font.setFamily(face_);
        font.setPointSizeF(label_.fontSize() > 0 ? label_.fontSize() : 9);
        font.setBold(label_.bold());
        ui_->setFont(font);
    }

    window::Label& label_;
    QLabel* ui_;
    Look look_;
    QString face_;
};

class CommandButtonBinding final : public ControlBinding
{
public:
    CommandButtonBinding(window::CommandButton& button, const BindContext& context)
        : ControlBinding(button, new QPushButton(context.parent), DefaultCursor::Arrow), button_(button),
          ui_(static_cast<QPushButton*>(widget()))
    {}

    void connectInput() override
    {
        QObject::connect(ui_, &QPushButton::clicked, ui_, [this] { button_.click(); });
    }

private:
    void syncKind(QPalette&) override { ui_->setText(ToQString(button_.caption())); }
    bool raisesOwnClick() const override { return true; }

    window::CommandButton& button_;
    QPushButton* ui_;
};

class CheckBoxBinding final : public ControlBinding
{
public:
    CheckBoxBinding(window::CheckBox& check, const BindContext& context)
        : ControlBinding(check, new QCheckBox(context.parent), DefaultCursor::Arrow), check_(check),
          ui_(static_cast<QCheckBox*>(widget()))
    {}

    void connectInput() override
    {
        QObject::connect(ui_, &QCheckBox::clicked, ui_, [this] {
            check_.click();
            sync(); // the model decides the state, whatever the widget toggled to
        });
    }

private:
    void syncKind(QPalette& palette) override
    {
        ui_->setText(ToQString(check_.caption()));
        ui_->setChecked(check_.ticked());
        palette.setColor(QPalette::WindowText, ToQColor(check_.foreColor()));
    }
    bool raisesOwnClick() const override { return true; }

    window::CheckBox& check_;
    QCheckBox* ui_;
};

class OptionButtonBinding final : public ControlBinding
{
public:
    OptionButtonBinding(window::OptionButton& option, const BindContext& context)
        : ControlBinding(option, new QRadioButton(context.parent), DefaultCursor::Arrow), option_(option),
          ui_(static_cast<QRadioButton*>(widget())), syncNow_(context.syncNow)
    {
        ui_->setAutoExclusive(false); // the model keeps the group's one choice
    }

    void connectInput() override
    {
        QObject::connect(ui_, &QRadioButton::clicked, ui_, [this] {
            option_.click();
            for (window::OptionButton* other : option_.group)
                syncNow_(*other);
            sync();
        });
    }

private:
    void syncKind(QPalette&) override
    {
        ui_->setText(ToQString(option_.caption()));
        ui_->setChecked(option_.value());
    }
    bool raisesOwnClick() const override { return true; }

    window::OptionButton& option_;
    QRadioButton* ui_;
    std::function<void(Control&)> syncNow_;
};

/// An editable combo box whose Click comes only from a pick in its list. QComboBox's
/// `activated` also follows Enter on a typed item name and the arrow keys in the edit field;
/// a pick is an `activated` while the list is open, or right after it closed on that pick.
class ComboWidget final : public QComboBox
{
public:
    using QComboBox::QComboBox;
    /// True once for the `activated` of a pick from the open list.
    bool takePick()
    {
        const bool picked = listOpen_;
        listOpen_ = false;
        return picked;
    }
    void showPopup() override
    {
        listOpen_ = true;
        QComboBox::showPopup();
        if (!watching_) {
            watching_ = true;
            view()->window()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The list closes before the pick's `activated` arrives; a close without a pick
        // (Escape, a click elsewhere) must not leave the next Enter counting as one.
        if (event->type() == QEvent::Hide && watched == view()->window())
            QTimer::singleShot(0, this, [this] { listOpen_ = false; });
        return QComboBox::eventFilter(watched, event);
    }

private:
    bool listOpen_ = false;
    bool watching_ = false;
};

class ComboBoxBinding final : public ControlBinding
{
public:
    ComboBoxBinding(window::ComboBox& combo, const BindContext& context)
        : ControlBinding(combo, new ComboWidget(context.parent), DefaultCursor::Arrow), combo_(combo),
          ui_(static_cast<ComboWidget*>(widget()))
    {
        ui_->setEditable(true);
        ui_->setInsertPolicy(QComboBox::NoInsert);
        ui_->setMaxVisibleItems(12);
    }

    void connectInput() override
    {
        QObject::connect(ui_, &QComboBox::activated, ui_, [this](int index) {
            if (!ui_->takePick()) {
                sync(); // typed: the box shows the model again, and nothing fires
                return;
            }
            combo_.setListIndex(index);
            sync();
        });
        QObject::connect(ui_->lineEdit(), &QLineEdit::textEdited, ui_,
                         [this](const QString& text) { combo_.setTypedText(FromQString(text)); });
    }

private:
    void syncKind(QPalette&) override
    {
        QSignalBlocker block(ui_);
        QStringList items;
        for (const Text& item : combo_.list())
            items << ToQString(item);
        QStringList shown;
        for (int i = 0; i < ui_->count(); ++i)
            shown << ui_->itemText(i);
        if (shown != items) {
            ui_->clear();
            ui_->addItems(items);
        }
        ui_->setCurrentIndex(combo_.listIndex());
        if (ui_->currentText() != ToQString(combo_.text()))
            ui_->setEditText(ToQString(combo_.text()));
    }
    bool raisesOwnClick() const override { return true; }

    window::ComboBox& combo_;
    ComboWidget* ui_;
};

class ShapeBinding final : public ControlBinding
{
public:
    ShapeBinding(window::Shape& shape, const BindContext& context)
        : ControlBinding(shape, new ShapeWidget(shape, context.parent), DefaultCursor::Arrow)
    {}

    void connectInput() override {} // the pointer is its only input

private:
    void syncKind(QPalette&) override { widget()->update(); }
};

class FrameBinding final : public ControlBinding
{
public:
    FrameBinding(window::Frame& frame, const BindContext& context)
        : ControlBinding(frame, new QGroupBox(context.parent), DefaultCursor::Arrow), frame_(frame),
          ui_(static_cast<QGroupBox*>(widget()))
    {}

    void connectInput() override {} // the pointer is its only input

private:
    void syncKind(QPalette&) override { ui_->setTitle(ToQString(frame_.caption())); }

    window::Frame& frame_;
    QGroupBox* ui_;
};

// --- The choice of a binding -------------------------------------------------------------------

using MakeBinding = std::unique_ptr<ControlBinding> (*)(Control&, const BindContext&);

template <typename Model, typename Binding>
std::unique_ptr<ControlBinding> Make(Control& control, const BindContext& context)
{
    auto* model = dynamic_cast<Model*>(&control);
    return model ? std::make_unique<Binding>(*model, context) : nullptr;
}

std::unique_ptr<ControlBinding> MakeTextBox(Control& control, const BindContext& context)
{
    auto* box = dynamic_cast<window::TextBox*>(&control);
    if (!box)
        return nullptr;
    if (box->multiLine())
        return std::make_unique<PlainBinding>(*box, context);
    return std::make_unique<LineBinding>(*box, context);
}

/// The binding of each kind of control; the first that takes a control is its binding, so the
/// rich-text box comes before the text box it is made from. The timers have none: they belong
/// to the event loop.
constexpr std::array<MakeBinding, 9> kBindings = {
    &Make<window::RichTextBox, RichBinding>,  &MakeTextBox,
    &Make<window::Label, LabelBinding>,       &Make<window::CommandButton, CommandButtonBinding>,
    &Make<window::CheckBox, CheckBoxBinding>, &Make<window::OptionButton, OptionButtonBinding>,
    &Make<window::ComboBox, ComboBoxBinding>, &Make<window::Shape, ShapeBinding>,
    &Make<window::Frame, FrameBinding>,
};

} // namespace

// --- The view ----------------------------------------------------------------------------------

QtView::QtView(window::Form1& form) : QtView(form, PickFaces()) {}

QtView::QtView(window::Form1& form, const window::Faces& faces)
    : form_(form), family_(ToQString(faces.window)), kaiFamily_(ToQString(faces.kai)), refresh_([this] {
          QTimer::singleShot(0, this, [this] { flush(); });
          return true;
      })
{
    build();
    refresh_.observe(form_);
    form_.forEachControl([this](Control& c) { sync(c); });
}

QtView::~QtView()
{
    refresh_.forget(form_);
    delete main_;
}

QWidget* QtView::widgetOf(const Control& control) const
{
    const auto it = bindings_.find(&control);
    return it == bindings_.end() ? nullptr : it->second->widget();
}

void QtView::build()
{
    auto window = std::make_unique<WindowBinding>(form_.window, family_);
    main_ = window->widget();
    adopt(std::move(window));

    // Frames first, so the controls find their parents.
    for (window::Frame* frame : {&form_.Frame1, &form_.Frame2, &form_.Frame3, &form_.Frame4})
        create(*frame);
    std::vector<QWidget*> raised;
    form_.forEachControl([this, &raised](Control& c) {
        if (!bindings_.count(&c))
            create(c);
        const auto place = PlacementOf(c.name(), c.index());
        if (place && place->look.raised && widgetOf(c))
            raised.push_back(widgetOf(c));
    });
    for (QWidget* widget : raised)
        widget->raise();
}

void QtView::create(Control& control)
{
    const auto place = PlacementOf(control.name(), control.index());
    BindContext context;
    context.parent = main_;
    if (place) {
        context.look = place->look;
        switch (place->parent) {
        case Parent::Frame1:
            context.parent = widgetOf(form_.Frame1);
            break;
        case Parent::Frame2:
            context.parent = widgetOf(form_.Frame2);
            break;
        case Parent::Frame3:
            context.parent = widgetOf(form_.Frame3);
            break;
        case Parent::Frame4:
            context.parent = widgetOf(form_.Frame4);
            break;
        case Parent::Window:
            break;
        }
    }
    context.kaiFamily = kaiFamily_;
    context.syncNow = [this](Control& other) { sync(other); };

    for (MakeBinding make : kBindings) {
        std::unique_ptr<ControlBinding> binding = make(control, context);
        if (!binding)
            continue;
        QWidget* widget = binding->widget();
        widget->setFont(QFont(family_, 9));
        if (place)
            widget->setGeometry(place->x, place->y, place->width, place->height);
        adopt(std::move(binding));
        return;
    }
}

void QtView::adopt(std::unique_ptr<ControlBinding> binding)
{
    for (QWidget* watched : binding->watched()) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
        watched_[watched] = binding.get();
    }
    binding->connectInput();
    bindings_[&binding->control()] = std::move(binding);
}

void QtView::flush()
{
    refresh_.flush([this](Control& control) { sync(control); });
}

void QtView::sync(Control& control)
{
    const auto it = bindings_.find(&control);
    if (it != bindings_.end())
        it->second->sync();
}

bool QtView::attachStakeBoxBackdrop()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(widgetOf(form_.Tbts));
    if (!edit)
        return false;
    static const QPixmap tile = BackdropPixmap();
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
    const auto it = watched_.find(watched);
    if (it != watched_.end())
        it->second->widgetEvent(watched, event);
    return false;
}

} // namespace tessaly::platform::qt
