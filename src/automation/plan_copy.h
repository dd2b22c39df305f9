#pragma once
// Copying the digits of an external plan tool through the clipboard.

namespace tessaly::window {
struct App;
}

namespace tessaly::automation {

/// Double-clicks Twj, waits for the tool, and puts the clipboard's plan into Text1.
void CopyExternalPlan(window::App& app);
/// Double-clicks Twj1.
void ClickExternalFront(window::App& app);
/// The timed copy of the cycle loop: the copy, then Text1 selected and focused.
void TimedPlanCopy(window::App& app);
/// The manual copy: the copy when Check1 is now ticked, and the pointer back where it was.
void Check1_Click(window::App& app);

} // namespace tessaly::automation
