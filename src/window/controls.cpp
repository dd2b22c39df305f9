#include "window/controls.h"

#include <algorithm>

namespace tessaly::window {

// Call this after the member is stored, since the observer gets the control itself and reads the
// state from it. Without an observer the change is simply kept.
void Control::changed()
{
    if (observer_)
        observer_->controlChanged(*this);
}

void Control::setToolTip(TextView tip)
{
    if (toolTip_ == tip)
        return;
    toolTip_ = Text(tip);
    changed();
}

void Control::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    changed();
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    changed();
}

void Control::setForeColor(Rgb color)
{
    if (foreColor_ == color)
        return;
    foreColor_ = color;
    changed();
}

void Control::setBackColor(Rgb color)
{
    if (backColor_ == color)
        return;
    backColor_ = color;
    changed();
}

void Control::setCursor(Cursor cursor)
{
    if (cursor_ == cursor)
        return;
    cursor_ = cursor;
    changed();
}

// A disabled control drops the click, whereas dblClick and mouseMove below fire whatever the
// enabled state.
void Control::click()
{
    if (enabled_)
        Fire(onClick);
}

void Control::dblClick()
{
    Fire(onDblClick);
}
void Control::mouseMove()
{
    Fire(onMouseMove);
}

// --- TextBox ---------------------------------------------------------------------------------

void TextBox::setText(TextView text)
{
    // A maximum of 0 means no limit, so keep is at least 1 here and keep - 1 is a valid index.
    // With a maximum of 3, "ab" plus one surrogate pair has four units; the third is a high
    // surrogate, so keep drops to 2 and "ab" remains.
    if (maxLength_ > 0 && text.size() > static_cast<std::size_t>(maxLength_)) {
        std::size_t keep = static_cast<std::size_t>(maxLength_);
        // A character outside the basic plane is two UTF-16 units; the limit never keeps half
        // of one, which would save as U+FFFD and make the settings file unreadable.
        if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
            --keep;
        text = text.substr(0, keep);
    }
    // The comparison follows the cut: an overlong text that shortens to the present content raises
    // no Change and leaves the caret alone.
    if (text_ == text)
        return;
    text_ = Text(text);
    // A new content puts the caret at the start, as a box does when its text is replaced.
    selStart_ = 0;
    selLength_ = 0;
    // Formatting tied to the old text must go before the observer looks at the control. Change
    // comes last because its handler may call setText again.
    contentReplaced();
    changed();
    Fire(onChange);
}

void TextBox::setMaxLength(int length)
{
    // A negative length becomes 0, no limit. Text already in the box is not shortened; the limit
    // applies at the next setText.
    maxLength_ = std::max(0, length);
    changed();
}

void TextBox::setLocked(bool locked)
{
    locked_ = locked;
    changed();
}

void TextBox::setMultiLine(bool multiLine)
{
    multiLine_ = multiLine;
    changed();
}

void TextBox::setAlignment(Align alignment)
{
    alignment_ = alignment;
    changed();
}

void TextBox::setMasked(bool masked)
{
    masked_ = masked;
    changed();
}

void TextBox::setSelStart(int start)
{
    // The caret stays inside the text; selecting past the end clips, as a box does.
    selStart_ = std::clamp(start, 0, static_cast<int>(text_.size()));
    // The length shrinks to what is left after the new start: in ten characters, moving a
    // selection of 5 from 4 to 8 leaves 2.
    selLength_ = std::min(selLength_, static_cast<int>(text_.size()) - selStart_);
    changed();
}

void TextBox::setSelLength(int length)
{
    // The limit depends on the current start, so set the start first and the length second.
    selLength_ = std::clamp(length, 0, static_cast<int>(text_.size()) - selStart_);
    changed();
}

void TextBox::setFocus()
{
    ++focusRequests_;
    changed();
}

// --- RichTextBox -----------------------------------------------------------------------------

void RichTextBox::contentReplaced()
{
    // Runs and centred paragraphs are stored by position and would format unrelated characters
    // once the text is replaced.
    runs_.clear();
    centred_.clear();
}

FormatRun RichTextBox::formatAt(int at) const
{
    // Run ends are exclusive. A character outside the runs takes the box's current foreColor and
    // is not bold.
    for (const FormatRun& run : runs_) {
        if (at >= run.start && at < run.start + run.length)
            return FormatRun{at, 1, run.color, run.bold};
    }
    return FormatRun{at, 1, foreColor(), false};
}

// Example: a red run covers 2 to 6 (end exclusive) and the selection 4 to 8. Splitting gives red
// 2-4, red 4-6 and a new default piece 6-8. Setting blue changes the last two, which then merge
// into one run 4-8 beside the red 2-4.
void RichTextBox::applyToSelection(const std::function<void(FormatRun&)>& change)
{
    const int begin = selStart();
    const int end = begin + selLength();
    if (begin >= end)
        return;
    // Split the runs at the selection's edges, give every character inside an explicit run,
    // change those, then merge neighbours of equal format.
    std::vector<FormatRun> out;
    out.reserve(runs_.size() + 3);
    // The first selected character not yet covered by a piece. This works only while runs_ is
    // sorted and free of overlaps, which the sort and merge below preserve.
    int cursor = begin;
    for (const FormatRun& run : runs_) {
        const int runEnd = run.start + run.length;
        if (runEnd <= begin || run.start >= end) {
            out.push_back(run);
            continue;
        }
        if (run.start < begin)
            out.push_back(FormatRun{run.start, begin - run.start, run.color, run.bold});
        const int innerBegin = std::max(run.start, begin);
        const int innerEnd = std::min(runEnd, end);
        if (cursor < innerBegin)
            out.push_back(FormatRun{cursor, innerBegin - cursor, foreColor(), false});
        out.push_back(FormatRun{innerBegin, innerEnd - innerBegin, run.color, run.bold});
        cursor = innerEnd;
        if (runEnd > end)
            out.push_back(FormatRun{end, runEnd - end, run.color, run.bold});
    }
    if (cursor < end)
        out.push_back(FormatRun{cursor, end - cursor, foreColor(), false});
    // Needed because the piece filling the selection's tail is added after runs that lie beyond
    // the selection.
    std::sort(out.begin(), out.end(),
              [](const FormatRun& a, const FormatRun& b) { return a.start < b.start; });
    // After the split no piece crosses a selection edge, so testing for full containment finds
    // exactly the selected pieces.
    for (FormatRun& run : out) {
        if (run.start >= begin && run.start + run.length <= end)
            change(run);
    }
    runs_.clear();
    for (const FormatRun& run : out) {
        if (!runs_.empty()) {
            FormatRun& last = runs_.back();
            if (last.start + last.length == run.start && last.color == run.color && last.bold == run.bold) {
                last.length += run.length;
                continue;
            }
        }
        runs_.push_back(run);
    }
    changed();
}

void RichTextBox::setSelColor(Rgb color)
{
    applyToSelection([color](FormatRun& run) { run.color = color; });
}

void RichTextBox::setSelBold(bool bold)
{
    applyToSelection([bold](FormatRun& run) { run.bold = bold; });
}

void RichTextBox::setSelAlignment(int alignment)
{
    // The paragraphs from the one holding the selection start to the one holding its end.
    const Text& t = text();
    // Counts the line breaks that begin before the position. In "ab", CR LF, "cd", position 2 is
    // still paragraph 0 and position 4 is paragraph 1.
    auto paragraphOf = [&t](int at) {
        int paragraph = 0;
        for (std::size_t i = 0; i + 1 < t.size() && static_cast<int>(i) < at; ++i) {
            if (TextView(t).substr(i).starts_with(kCrLf))
                ++paragraph;
        }
        return paragraph;
    };
    const int first = paragraphOf(selStart());
    // The end position counts too: a selection that stops right after a line break also includes
    // the following paragraph.
    const int last = paragraphOf(selStart() + selLength());
    for (int p = first; p <= last; ++p) {
        // Value 2 centres and any other value removes centring. The lookup keeps each paragraph
        // number in the list at most once.
        const auto at = std::find(centred_.begin(), centred_.end(), p);
        if (alignment == 2 && at == centred_.end())
            centred_.push_back(p);
        else if (alignment != 2 && at != centred_.end())
            centred_.erase(at);
    }
    std::sort(centred_.begin(), centred_.end());
    changed();
}

bool RichTextBox::paragraphCentred(int paragraph) const
{
    return std::find(centred_.begin(), centred_.end(), paragraph) != centred_.end();
}

// --- Labels, frames, buttons -----------------------------------------------------------------

void Label::setCaption(TextView caption)
{
    if (caption_ == caption)
        return;
    caption_ = Text(caption);
    changed();
}

void Label::setOpaque(bool opaque)
{
    opaque_ = opaque;
    changed();
}

void Label::setAlignment(Align alignment)
{
    alignment_ = alignment;
    changed();
}

void Label::setBold(bool bold)
{
    bold_ = bold;
    changed();
}

void Label::setFontSize(double points)
{
    fontSize_ = points;
    changed();
}

void Frame::setCaption(TextView caption)
{
    if (caption_ == caption)
        return;
    caption_ = Text(caption);
    changed();
}

// Unlike Label and Frame, there is no comparison with the old caption, so each call notifies the
// observer.
void CommandButton::setCaption(TextView caption)
{
    caption_ = Text(caption);
    changed();
}

void CheckBox::setCaption(TextView caption)
{
    caption_ = Text(caption);
    changed();
}

void CheckBox::setValue(int value)
{
    if (value_ == value)
        return;
    value_ = value;
    changed();
    // Click fires for a value set by code as well as by the user, so loading a saved value runs
    // the handler.
    Fire(onClick);
}

void CheckBox::click()
{
    // Any value other than 1 turns into 1.
    if (enabled())
        setValue(value_ == 1 ? 0 : 1);
}

void OptionButton::setCaption(TextView caption)
{
    caption_ = Text(caption);
    changed();
}

void OptionButton::setValue(bool value)
{
    if (value_ == value)
        return;
    value_ = value;
    changed();
    if (!value)
        return;
    // value_ is already true here, and the others return at the test above when they are set to
    // false. So they raise no Click, and this button's handler runs once the rest of the group is
    // cleared.
    for (OptionButton* other : group) {
        if (other != this)
            other->setValue(false);
    }
    Fire(onClick);
}

void OptionButton::click()
{
    if (!enabled())
        return;
    if (value_)
        Fire(onClick); // clicking the chosen button raises Click again
    else
        setValue(true);
}

void ComboBox::clear()
{
    // The text of the box survives; only the list and the selection are reset.
    list_.clear();
    listIndex_ = -1;
    changed();
}

void ComboBox::addItem(TextView item)
{
    list_.emplace_back(item);
    changed();
}

void ComboBox::setListIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(list_.size()))
        return; // an index outside the list selects nothing and raises nothing
    // Choosing the current index again still raises Click. Index -1 clears the selection but keeps
    // the text.
    listIndex_ = index;
    if (index >= 0)
        text_ = list_[static_cast<std::size_t>(index)];
    changed();
    Fire(onClick);
}

void ComboBox::setTypedText(TextView text)
{
    text_ = Text(text);
    // Typed text that equals an item exactly selects the first such item, without Click. setText
    // below leaves the index untouched.
    const auto at = std::find(list_.begin(), list_.end(), text_);
    listIndex_ = at == list_.end() ? -1 : static_cast<int>(at - list_.begin());
    changed();
}

void ComboBox::setText(TextView text)
{
    text_ = Text(text);
    changed();
}

void Shape::setShape(ShapeKind shape)
{
    shape_ = shape;
    changed();
}

void Shape::setFillStyle(FillStyle style)
{
    fillStyle_ = style;
    changed();
}

void Shape::setFillColor(Rgb color)
{
    fillColor_ = color;
    changed();
}

Timer::~Timer()
{
    // A timer that goes is never due again: its loop hears that it counts no interval. Nothing
    // else is told, since the control is going.
    interval_ = 0;
    Fire(restartListener_);
}

void Timer::setInterval(int ms)
{
    interval_ = std::max(0, ms);
    changed();
    Fire(restartListener_);
}

void Timer::setEnabled(bool enabled)
{
    // The base setter ignores an equal value, but the restart listener is called regardless, so
    // enabling a running timer again still reaches it.
    Control::setEnabled(enabled);
    Fire(restartListener_);
}

bool TextBox::insertAllowed(TextView text) const
{
    // A handler replaces the default rule entirely, including its refusal of line breaks in a
    // single-line box.
    if (onInsert)
        return onInsert(text);
    return multiLine_ || text.find_first_of(u"\r\n") == TextView::npos;
}

bool TextBox::takeEdit(TextView edited, int caret)
{
    // What the edit inserted: the edited text less what it shares with the old one at either end.
    std::size_t prefix = 0;
    while (prefix < edited.size() && prefix < text_.size() && edited[prefix] == text_[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The bounds stop the suffix from reusing characters the prefix has claimed. From "112" to
    // "1112" the prefix is 2 and the suffix 1, leaving one inserted "1".
    while (suffix < edited.size() - prefix && suffix < text_.size() - prefix &&
           edited[edited.size() - 1 - suffix] == text_[text_.size() - 1 - suffix])
        ++suffix;
    const TextView inserted = edited.substr(prefix, edited.size() - prefix - suffix);
    // A pure deletion inserts nothing and is never refused. A refused edit leaves text and caret
    // as they were.
    if (!inserted.empty() && !insertAllowed(inserted))
        return false;
    const Text typed(edited); // `edited` may lie in the text a Change handler rewrites
    setText(typed);           // fires Change when the content differs
    // A new content puts the caret at its start; the user's caret is where they typed.
    if (text_ == typed && selStart_ == 0 && selLength_ == 0)
        setSelStart(caret);
    // Also true when setText cut the edit or a handler rewrote it; the text then differs from what
    // was typed, and the user's caret is not restored.
    return true;
}

} // namespace tessaly::window
