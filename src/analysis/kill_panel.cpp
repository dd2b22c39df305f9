#include "analysis/kill_panel.h"

#include "analysis/prediction.h"
#include "base/convert.h"
#include "base/datetime.h"
#include "window/app.h"

#include <optional>

namespace tessaly::analysis {

namespace {

constexpr TextView kSlotToolTip = u"从冷至热,点击变白色为杀码";
constexpr TextView kTooManyKills = u"警告!不能超过投注码数,请重新选择!";
constexpr TextView kMessageTitle = u"Tessaly";

} // namespace

Text MissingDigits(const window::Form1& form)
{
    const Text& set = form.Texshu.text();
    Text missing;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (set.find(d) == Text::npos)
            missing += d;
    }
    return missing;
}

void TrackKillRank(window::App& app)
{
    window::Form1& f = app.form;
    if (!f.Check2.ticked())
        return;
    const Text missing = MissingDigits(f);
    // Design note: with no digit missing there is nothing to track. (Comparing the empty
    // "smallest missing digit" with the empty characters past the end of a short Rlengre would
    // otherwise track a rank for no digit.)
    if (missing.empty())
        return;
    const char16_t digit = missing.front();
    const Text& coldToHot = f.Rlengre.text();
    for (std::size_t i = 0; i < 10 && i < coldToHot.size(); ++i) {
        if (coldToHot[i] == digit) {
            f.killRank = Text(u" ") + FormatInt(static_cast<int>(i));
            f.Label29.setCaption(Text(1, digit) + Text(kCrLf) + f.killRank);
        }
    }
}

void Lb_Click(window::App& app, int index)
{
    window::Form1& f = app.form;
    if (index < 0 || index >= static_cast<int>(f.Lb.size()))
        return;
    const auto slot = static_cast<std::size_t>(index);
    window::Shape& circle = f.Shape2[slot];
    const window::Rgb active = SlotModeColour(f, slot);
    if (circle.fillColor() == active) {
        circle.setFillColor(window::kWhite);
        f.slotActive[slot] = false;
        ++f.killedCount;
    } else if (circle.fillColor() == window::kWhite) {
        circle.setFillColor(active);
        f.slotActive[slot] = true;
        --f.killedCount;
    }
    // Any other fill (no refresh has coloured the panel yet) leaves the slot as it is.

    // A warning only: the kill stands, and the draw then gives what the set still holds.
    const std::optional<std::int16_t> betCount = ToInt16(f.Text6.text());
    if (!betCount || f.killedCount > 10 - static_cast<int>(*betCount)) {
        app.os.dialogs.messageBox(Text(kTooManyKills) + Text(kCrLf) +
                                      FormatShortDate(app.os.clock.now().date),
                                  Text(kMessageTitle), platform::MessageIcon::Information);
    }

    // The number set follows the panel on every click, whatever the refresh gates say.
    const Text digits = ActiveSlotDigits(f);
    if (!digits.empty())
        f.Texshu.setText(SortDigits(digits));
    TrackKillRank(app);
}

void Lb_MouseMove(window::App& app, int index)
{
    window::Form1& f = app.form;
    if (index < 0 || index >= static_cast<int>(f.Lb.size()))
        return;
    // The view shows the hand cursor over the slot once it is loaded; it is loaded once and
    // kept.
    f.handCursorLoaded = true;
    f.Lb[static_cast<std::size_t>(index)].setToolTip(kSlotToolTip);
}

} // namespace tessaly::analysis
