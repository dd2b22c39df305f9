#pragma once
// The cycle loop (the tick of Timer1), the settlement, the stop rules and run control.

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

void Timer1_Timer(window::App& app);
void SettleDraw(window::App& app);
/// The stop procedure (the Click of Cmdstop), also run by the stop rules.
void Cmdstop_Click(window::App& app);

void WireCycle(window::App& app);

} // namespace tessaly::cycle
