#include "analysis/prediction.h"

#include "analysis/statistics.h"
#include "base/convert.h"
#include "window/app.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaly::analysis {

namespace {

constexpr std::array<window::Rgb, 10> kSlotColours{{
    {0, 0, 255},
    {30, 144, 255},
    {176, 196, 222},
    {0, 206, 209},
    {152, 251, 152},
    {0, 255, 0},
    {154, 205, 50},
    {255, 255, 0},
    {255, 165, 0},
    {255, 0, 0},
}};

bool MachineSelect(const window::Form1& f)
{
    return f.Check2.ticked();
}

// A gate's whole number; empty when its text is empty, no number or out of range, which
// leaves the gate open.
std::optional<std::int16_t> GateNumber(TextView text)
{
    return ToInt16(text);
}

bool IntervalGateOpen(const window::Form1& f)
{
    const std::optional<std::int16_t> interval = GateNumber(f.Txuanhaojiange.text());
    if (!interval || *interval == 0)
        return true;
    return f.fetchCount % *interval == 0;
}

bool KillRankGateOpen(const window::Form1& f)
{
    const std::optional<std::int16_t> rank = GateNumber(f.killRank);
    const std::optional<std::int16_t> spread = GateNumber(f.Tbuju.text());
    if (!rank || !spread)
        return true;
    return static_cast<int>(*rank) > static_cast<int>(*spread) - 1;
}

} // namespace

window::Rgb SlotModeColour(const window::Form1& form, std::size_t slot)
{
    return MachineSelect(form) ? form.slotColours[slot] : form.slotColours[5];
}

Text ActiveSlotDigits(const window::Form1& form)
{
    Text collected;
    for (std::size_t i = 0; i < form.Lb.size(); ++i) {
        if (form.slotActive[i])
            collected += form.Lb[i].caption();
    }
    return collected;
}

void InitSlotColours(window::Form1& form)
{
    form.slotColours = kSlotColours;
}

Text SortDigits(TextView digits)
{
    // Counting sort; anything but a digit is dropped.
    std::array<std::size_t, 10> counts{};
    for (char16_t c : digits) {
        if (IsAsciiDigit(c))
            ++counts[static_cast<std::size_t>(c - u'0')];
    }
    Text out;
    out.reserve(digits.size());
    for (std::size_t d = 0; d < counts.size(); ++d)
        out.append(counts[d], static_cast<char16_t>(u'0' + d));
    return out;
}

Text DistinctDigits(TextView digits)
{
    Text out;
    for (char16_t c : digits) {
        if (out.find(c) == Text::npos)
            out += c;
    }
    return out;
}

void HighlightText(window::App& app, window::RichTextBox& box, TextView find, window::Rgb color, bool bold)
{
    if (find.empty())
        return;
    std::size_t from = 0;
    for (;;) {
        // The box is read afresh after every pause: a handler that ran meanwhile may have
        // rewritten it.
        const std::size_t at = box.text().find(find, from);
        if (at == Text::npos)
            return;
        box.setSelStart(static_cast<int>(at));
        box.setSelLength(static_cast<int>(find.size()));
        box.setSelColor(color);
        box.setSelBold(bold);
        app.os.loop.pumpEvents();
        from = at + find.size();
    }
}

void Rdaxiao_Change(window::App& app)
{
    window::Form1& f = app.form;
    const bool machine = MachineSelect(f);

    // Lay the ranking out: Rlengre gets the digits cold to hot, the slots their captions. An
    // empty ranking (the history rebuild empties it) has no entries and changes no slot.
    const std::vector<Text> entries =
        f.Rdaxiao.text().empty() ? std::vector<Text>{} : Split(f.Rdaxiao.text(), u",");
    Text coldToHot;
    for (std::size_t i = 0; i < entries.size() && i < f.Lb.size(); ++i) {
        if (!entries[i].empty())
            coldToHot += entries[i].back();
        f.Shape2[i].setFillStyle(window::FillStyle::Solid);
        f.Lb[i].setCaption(machine ? Right(entries[i], 1) : FormatInt(static_cast<int>(i)));
    }
    // Emptied first, so a ranking equal to the last one loses its old formatting too.
    f.Rlengre.setText(u"");
    f.Rlengre.setText(coldToHot);

    Text collected;
    for (std::size_t i = 0; i < f.Lb.size(); ++i) {
        // The digit of rank i stands at position L - 9 + i (from 1) of the full ten.
        const std::ptrdiff_t at =
            static_cast<std::ptrdiff_t>(f.Rlengre.text().size()) - 10 + static_cast<std::ptrdiff_t>(i);
        if (at >= 0) {
            const Text digit(1, f.Rlengre.text()[static_cast<std::size_t>(at)]);
            HighlightText(app, f.Rlengre, digit, f.slotColours[i], true);
        }
        if (f.slotActive[i]) {
            f.Shape2[i].setFillColor(SlotModeColour(f, i));
            collected += f.Lb[i].caption();
        }
    }
    f.Rlengre.setSelAlignment(2);

    // Two gates decide whether the number set follows the panel; either one suffices.
    if (IntervalGateOpen(f) || KillRankGateOpen(f)) {
        const Text set = SortDigits(collected);
        f.Texshu.setText(set);
        f.refreshedSet = set;
    }
}

void Check2_Click(window::App& app)
{
    window::Form1& f = app.form;
    if (!f.Check2.ticked()) {
        f.Check2.setCaption(u"自选");
        f.Texshu.setText(f.selfSelectSet);
        f.Cmdxiugai.setEnabled(true);
    } else {
        f.Check2.setCaption(u"机选");
        f.Cmdxiugai.setEnabled(false);
        f.Texshu.setText(f.refreshedSet);
        // Still the captions of the mode just left; the pass below lays out the new one.
        const Text active = ActiveSlotDigits(f);
        if (!active.empty())
            f.Texshu.setText(SortDigits(active));
    }
    AnalyseHistory(app);
}

Text PickBetDigits(window::App& app, std::int16_t count)
{
    // Design note: a draw is asked for `count` different digits, but the number set may hold
    // fewer (kills beyond Text6, an emptied set), and count may be negative or above 10. The
    // draw gives as many different digits as the set has, at most `count`: never more than
    // ten, none for a count of 0 or less or an empty set. Only the digit characters of the set
    // take part.
    //
    // Each digit is drawn uniformly over the positions of the set whose digit is not taken
    // yet. That is exactly the distribution of drawing over all positions and drawing again on
    // a digit already taken (a digit that stands twice is twice as likely), but it needs one
    // draw per digit, so a generator that repeats itself (reseeded from a clock that has not
    // moved) cannot keep the window waiting.
    const Text pool = Trim(app.form.Texshu.text());
    std::vector<char16_t> positions;
    for (char16_t c : pool) {
        if (IsAsciiDigit(c))
            positions.push_back(c);
    }
    std::vector<char16_t> accepted;
    for (std::int16_t k = 0; k < count && !positions.empty(); ++k) {
        app.os.random.reseed();
        const double r = app.os.random.next();
        const std::size_t n = positions.size();
        const auto p = std::min(static_cast<std::size_t>(std::floor(std::clamp(r, 0.0, 1.0) * n)), n - 1);
        const char16_t digit = positions[p];
        accepted.push_back(digit);
        std::erase(positions, digit);
    }
    std::sort(accepted.begin(), accepted.end());
    Text out;
    for (char16_t digit : accepted) {
        out += digit;
        out += u' ';
    }
    return out;
}

bool RedrawBetDigits(window::App& app)
{
    // Design note: Text6 not holding a whole number draws nothing and leaves Text1 as it is,
    // rather than betting a guessed count.
    const std::optional<std::int16_t> count = ToInt16(app.form.Text6.text());
    if (!count)
        return false;
    app.form.Text1.setText(PickBetDigits(app, *count));
    return true;
}

void Label3_Click(window::App& app)
{
    RedrawBetDigits(app);
}

void Label25_DblClick(window::App& app)
{
    // Only the shown count restarts; fetchCount goes on.
    app.form.Label25.setCaption(u"0");
}

void Label36_Click(window::App& app)
{
    app.form.Text2.setText(u"");
}

void Label39_Click(window::App& app)
{
    app.form.Text2.setText(u"");
}

} // namespace tessaly::analysis
