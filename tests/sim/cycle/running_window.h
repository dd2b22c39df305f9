#pragma once
// The fixture of the tests that run a whole window: started at 12:34:20, calibrated, betting
// "1 3 5" on the sequence 1,2,4,8,16.

#include "cycle_world.h"

#include <gtest/gtest.h>

namespace tessaly::testing {

struct RunningWindow : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    window::Form1& f = w.t.form;
    platform::sim::SimPlatform& sim = w.t.sim;

    void SetUp() override
    {
        ASSERT_TRUE(w.start());
        w.calibrate();
        f.Text1.setText(u"1 3 5");
        f.Tbts.setText(u"1,2,4,8,16");
    }
    /// The betting page lies under every calibrated point (what the window guard finds there).
    void showBettingPage()
    {
        sim.probe.windows = {{0, 200, 1000, 700, {u"chromium.Chromium", u"Betting page"}}};
    }
};

} // namespace tessaly::testing
