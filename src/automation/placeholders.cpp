// Placeholders so the program links while the bet placement is being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "automation/bet_entry.h"
#include "automation/click_map.h"
#include "automation/plan_copy.h"
#include "window/app.h"

namespace tessaly::automation {
std::optional<window::ScreenPoint> ParseScreenPoint(TextView)
{
    return std::nullopt;
}
std::optional<window::ScreenPoint> ResolveNumberPoint(const window::Form1&, int)
{
    return std::nullopt;
}
void ClickNumberButton(window::App&, int) {}
void ClickAnyPoint(window::App&) {}
void ClickBetButton(window::App&) {}
void ClickByCode(window::App&, char16_t) {}
void EnterBet(window::App&) {}
void WireAutomation(window::App&) {}
void CopyExternalPlan(window::App&) {}
void ClickExternalFront(window::App&) {}
void TimedPlanCopy(window::App&) {}
} // namespace tessaly::automation
