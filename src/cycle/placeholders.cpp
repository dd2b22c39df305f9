// Placeholders so the program links while the cycle loop is being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "cycle/cycle_loop.h"
#include "window/app.h"
#include "window/startup.h"

namespace tessaly::cycle {
void Timer1_Timer(window::App&) {}
void SettleDraw(window::App&) {}
void Cmdstop_Click(window::App&) {}
void WireCycle(window::App&) {}
} // namespace tessaly::cycle

namespace tessaly::window {
bool Form_Load(App&)
{
    return true;
}
} // namespace tessaly::window
