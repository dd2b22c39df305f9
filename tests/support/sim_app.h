#pragma once
// A window on the deterministic platform, for unit and sim tests:
//   SimApp t;                   // 2024-03-15 12:00:00 virtual time, lottery state zero
//   t.form.Text1.setText(u"1 3 5");
//   t.sim.http.answer(url, body);
//   t.sim.loop.runFor(60'000);

#include "platform/sim/sim_platform.h"
#include "window/app.h"
#include "window/catalogue.h"

namespace tessaly::testing {

struct SimApp
{
    explicit SimApp(LocalDateTime start = LocalDateTime{Date{2024, 3, 15}, 12, 0, 0, 0}) : sim(start) {}

    platform::sim::SimPlatform sim;
    window::Form1 form;
    window::Deployment deploy;
    window::App app{form, sim.services, deploy};

    /// Applies a catalogue row without the game switch's downloads.
    void selectLottery(std::int16_t index) { window::SelectLottery(form, deploy.platformBaseUrl, index); }
    /// Moves virtual time to a moment of the same day.
    void setTime(int hour, int minute, int second, int ms = 0)
    {
        LocalDateTime t = sim.clock.now();
        t.hour = hour, t.minute = minute, t.second = second, t.millisecond = ms;
        sim.clock.set(t);
    }
};

} // namespace tessaly::testing
