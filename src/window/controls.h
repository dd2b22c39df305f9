#pragma once
// The window's controls as small model objects. They hold just the properties and events the
// program uses; a view (the Qt window, or nothing in tests) observes them and feeds the user's
// input back. Writing a text that changes the content fires Change synchronously, before the
// write returns; setting a combo box's list index fires its Click.

#include "base/text.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly::window {

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};

class Control;

/// The view's hook: told after any property of a control changed, so it can mirror it.
class ControlObserver
{
public:
    virtual ~ControlObserver() = default;
    virtual void controlChanged(Control& control) = 0;
};

using Handler = std::function<void()>;

enum class Align
{
    Left,
    Centre,
    Right
};

/// The pointer over a control. Default is the control's own: the text cursor over an editable
/// box, the ordinary arrow elsewhere.
enum class Cursor
{
    Default,
    Arrow,
    Hand
};

class Control
{
public:
    Control(TextView name, int index = -1) : name_(name), index_(index) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    /// The design name ("Tww") and the index in its control array, -1 when it is no array element.
    const Text& name() const { return name_; }
    int index() const { return index_; }

    const Text& toolTip() const { return toolTip_; }
    void setToolTip(TextView tip);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    /// Virtual, so that a timer disabled through any reference restarts its count.
    virtual void setEnabled(bool enabled);
    Rgb foreColor() const { return foreColor_; }
    void setForeColor(Rgb color);
    Rgb backColor() const { return backColor_; }
    void setBackColor(Rgb color);
    Cursor cursor() const { return cursor_; }
    void setCursor(Cursor cursor);

    /// Events a user can raise on any control; the view calls these, the wiring sets the handlers.
    Handler onClick;
    Handler onDblClick;
    Handler onMouseMove;
    /// Raises Click: for buttons only while enabled, as a disabled button takes no click.
    virtual void click();
    void dblClick();
    void mouseMove();

    void setObserver(ControlObserver* observer) { observer_ = observer; }

protected:
    void changed();
    static void Fire(const Handler& handler)
    {
        if (handler)
            handler();
    }

private:
    Text name_;
    int index_;
    Text toolTip_;
    bool visible_ = true;
    bool enabled_ = true;
    Rgb foreColor_ = kBlack;
    Rgb backColor_ = kWhite;
    Cursor cursor_ = Cursor::Default;
    ControlObserver* observer_ = nullptr;
};

/// A single-line or multi-line text box.
class TextBox : public Control
{
public:
    using Control::Control;

    const Text& text() const { return text_; }
    /// Replaces the content; fires Change when the content differs. The maximum length, when
    /// set, keeps the first characters only.
    void setText(TextView text);

    /// 0 means no limit.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);
    bool locked() const { return locked_; }
    void setLocked(bool locked);
    bool multiLine() const { return multiLine_; }
    void setMultiLine(bool multiLine);
    Align alignment() const { return alignment_; }
    void setAlignment(Align alignment);
    /// Shown masked (the access key).
    bool masked() const { return masked_; }
    void setMasked(bool masked);

    /// Caret position in characters from 0, and the selected length from there.
    int selStart() const { return selStart_; }
    void setSelStart(int start);
    int selLength() const { return selLength_; }
    void setSelLength(int length);
    /// Asks the view for the keyboard focus; counted so tests can see the request.
    void setFocus();
    int focusRequests() const { return focusRequests_; }

    /// The characters the key filter lets through; empty means the box takes any key.
    const Text& keyFilter() const { return keyFilter_; }
    void setKeyFilter(TextView allowed) { keyFilter_ = Text(allowed); }

    /// The key filter of a typed character: returns the character to keep, 0 to drop it.
    /// Without a handler every key passes.
    std::function<char16_t(char16_t)> onKeyPress;
    char16_t keyPress(char16_t key) const { return onKeyPress ? onKeyPress(key) : key; }

    /// The gate of a text inserted as a whole (paste, drop, input method, middle button): true
    /// when all of it may enter the box, false to refuse all of it. Without a handler any text
    /// passes except a line break into a single-line box.
    std::function<bool(TextView)> onInsert;
    bool insertAllowed(TextView text) const;

    /// An edit of the user's, however it came (keys, paste, drop, another program's text): the
    /// box's text as the view shows it afterwards, and the caret there. The part it inserted
    /// passes the gate (insertAllowed); then the box takes the text, which fires Change, and the
    /// caret goes where the user typed unless a Change handler moved it or rewrote the text.
    /// False when the gate refused the edit (with its beep): the box keeps its text and the view
    /// is to show that again.
    [[nodiscard]] bool takeEdit(TextView edited, int caret);

    Handler onChange;

protected:
    /// Hook for the rich-text box, which resets its formatting on a write.
    virtual void contentReplaced() {}

private:
    Text text_;
    Text keyFilter_;
    int maxLength_ = 0;
    bool locked_ = false;
    bool multiLine_ = false;
    Align alignment_ = Align::Left;
    bool masked_ = false;
    int selStart_ = 0;
    int selLength_ = 0;
    int focusRequests_ = 0;
};

/// A formatted run of characters in a rich-text box.
struct FormatRun
{
    int start = 0;
    int length = 0;
    Rgb color = kBlack;
    bool bold = false;
    friend bool operator==(const FormatRun&, const FormatRun&) = default;
};

/// The rich-text box: plain text plus colour and bold runs and centred paragraphs. Writing the
/// plain text replaces everything and drops the formatting; formatting the selection never
/// changes the plain text. The character limit (maxLength) keeps the first n characters of
/// every text written afterwards.
class RichTextBox : public TextBox
{
public:
    using TextBox::TextBox;

    /// Colour and bold of the selected characters only.
    void setSelColor(Rgb color);
    void setSelBold(bool bold);
    /// 2 centres the paragraph(s) that hold the selection, 0 makes them left-aligned again.
    void setSelAlignment(int alignment);

    /// Runs of explicit formatting, sorted by start and never overlapping; characters outside
    /// every run have the default format (the box's fore colour, not bold).
    const std::vector<FormatRun>& runs() const { return runs_; }
    /// The format of character `at` (0-based).
    FormatRun formatAt(int at) const;
    /// Paragraph indexes (0-based, split at CR LF) that are centred.
    const std::vector<int>& centredParagraphs() const { return centred_; }
    bool paragraphCentred(int paragraph) const;

protected:
    void contentReplaced() override;

private:
    void applyToSelection(const std::function<void(FormatRun&)>& change);
    std::vector<FormatRun> runs_;
    std::vector<int> centred_;
};

class Label : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);
    /// Opaque back style: the back colour is painted.
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque);
    Align alignment() const { return alignment_; }
    void setAlignment(Align alignment);
    bool bold() const { return bold_; }
    void setBold(bool bold);
    /// Font size in points, 0 = the window's default.
    double fontSize() const { return fontSize_; }
    void setFontSize(double points);

private:
    Text caption_;
    bool opaque_ = false;
    Align alignment_ = Align::Left;
    bool bold_ = false;
    double fontSize_ = 0;
};

class Frame : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);

private:
    Text caption_;
};

class CommandButton : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);

private:
    Text caption_;
};

/// A check box; Value 0 = not ticked, 1 = ticked. Changing the value fires Click, as does the
/// user's click, which toggles it.
class CheckBox : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);
    int value() const { return value_; }
    bool ticked() const { return value_ == 1; }
    void setValue(int value);
    void click() override;

private:
    Text caption_;
    int value_ = 0;
};

/// An option button; selecting one deselects the others of its group and fires its Click.
class OptionButton : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);
    bool value() const { return value_; }
    void setValue(bool value);
    void click() override;
    /// The buttons that share one choice; the form sets it for its option arrays.
    std::vector<OptionButton*> group;

private:
    Text caption_;
    bool value_ = false;
};

/// A drop-down combo box. Setting the list index fires Click; typing into its text fires none
/// and leaves it without a selected item unless the text is one of the items.
class ComboBox : public Control
{
public:
    using Control::Control;
    const Text& text() const { return text_; }
    const std::vector<Text>& list() const { return list_; }
    int listIndex() const { return listIndex_; }
    void clear();
    void addItem(TextView item);
    /// -1 selects nothing. Fires Click (also when the index stays the same, as a selection does).
    void setListIndex(int index);
    /// The user typed into the box: the text changes, no Click.
    void setTypedText(TextView text);
    /// Sets the shown text without selecting (the designed "彩种" before the list is filled).
    void setText(TextView text);

private:
    Text text_;
    std::vector<Text> list_;
    int listIndex_ = -1;
};

enum class ShapeKind
{
    Rectangle,
    Square,
    Oval,
    Circle
};

enum class FillStyle
{
    Solid,
    Transparent
};

class Shape : public Control
{
public:
    using Control::Control;
    ShapeKind shape() const { return shape_; }
    void setShape(ShapeKind shape);
    FillStyle fillStyle() const { return fillStyle_; }
    void setFillStyle(FillStyle style);
    Rgb fillColor() const { return fillColor_; }
    void setFillColor(Rgb color);

private:
    ShapeKind shape_ = ShapeKind::Rectangle;
    FillStyle fillStyle_ = FillStyle::Transparent;
    Rgb fillColor_ = kBlack;
};

/// A timer of the window, driven by the event loop through the platform's timer seam; a change
/// of interval or enabled state restarts its count, as a window timer does.
class Timer final : public Control, public platform::Timer
{
public:
    using Control::Control;
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    int interval() const override { return interval_; }
    void setInterval(int ms);
    void setEnabled(bool enabled) override;
    bool enabled() const override { return Control::enabled(); }
    /// Raised by the loop once per elapsed interval.
    Handler onTimer;
    void tick() override { Fire(onTimer); }
    void setRestartListener(std::function<void()> listener) override
    {
        restartListener_ = std::move(listener);
    }

private:
    int interval_ = 0;
    std::function<void()> restartListener_;
};

} // namespace tessaly::window
