#include "automation/plan_copy.h"

#include "automation/click_map.h"
#include "automation/pointer_actions.h"
#include "window/app.h"

namespace tessaly::automation {
namespace {

// The plan tool fills the clipboard within this time of the double click.
constexpr int kPlanToolMs = 300;

void CopyPlan(window::App& app)
{
    const auto point = detail::OwnClickPoint(ParseScreenPoint(app.form.Twj.text()));
    if (!point)
        return;
    detail::ClickAt(app, point, 2);
    app.os.loop.sleep(kPlanToolMs);
    // Commas and line breaks made blanks (the tool's trailing CR LF would otherwise stand in the
    // bet text and its record line; digits on two lines stay two digits); otherwise not
    // trimmed, not filtered. Characters that are no digit make no click in the bet entry. No
    // text on the clipboard empties Text1.
    Text plan = ReplaceAll(app.os.clipboard.text(), u"\r\n", u" ");
    plan = ReplaceAll(ReplaceAll(plan, u"\r", u" "), u"\n", u" ");
    app.form.Text1.setText(ReplaceAll(plan, u",", u" "));
}

} // namespace

void CopyExternalPlan(window::App& app)
{
    if (!app.form.pointerTaken())
        CopyPlan(app);
}

void ClickExternalFront(window::App& app)
{
    if (!app.form.pointerTaken())
        detail::ClickAt(app, detail::OwnClickPoint(ParseScreenPoint(app.form.Twj1.text())), 2);
}

void TimedPlanCopy(window::App& app)
{
    // During a capture the copy waits for the next minute: its double click would leave the
    // pointer on the plan tool, and the capture would take that point for the user's.
    if (app.form.pointerTaken())
        return;
    CopyPlan(app);
    window::TextBox& text1 = app.form.Text1;
    text1.setSelStart(0);
    text1.setSelLength(static_cast<int>(text1.text().size()));
    text1.setFocus();
    // The pointer stays on the plan tool.
}

void Check1_Click(window::App& app)
{
    window::Form1& f = app.form;
    if (f.pointerTaken())
        return;
    const platform::PointerPosition at = app.os.input.pointer();
    f.cursorPos = {at.x, at.y};
    f.savedCursorPos = f.cursorPos;
    if (f.Check1.ticked())
        CopyPlan(app);
    // Nothing runs between the read-out and here (the copy lets no event run), so the saved
    // position is still the user's.
    app.os.input.moveTo(f.savedCursorPos.x, f.savedCursorPos.y);
}

} // namespace tessaly::automation
