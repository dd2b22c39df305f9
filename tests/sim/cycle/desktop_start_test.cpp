// The start both desktops' mains hand over to, on the deterministic platform: what a main found
// wrong shows in the records box, and the 回测 button is there only with a window behind it.
#include "cycle_world.h"
#include "program/start.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

const LocalDateTime kStart{Date{2024, 3, 15}, 12, 34, 20, 0};

TEST(DesktopStart, TheMainsNoticesShowOnTopOfTheRecordsAfterTheLoad)
{
    CycleWorld w(kStart);
    program::Desktop desktop;
    desktop.notices = {u"zephrin.ini: line 3: requestTimeoutMs is no number", u"XTest is not available"};
    desktop.stopKeyProblem = u"the stop key F12 is taken by another program";
    desktop.version = u"9.8.7";
    ASSERT_TRUE(program::Start(w.t.app, desktop));
    const window::Form1& f = w.t.form;

    // The stop key's line, then the notices in the order found, then the load's draw line, which
    // the notices did not wipe.
    const std::vector<Text> lines = Split(f.Text2.text(), kCrLf);
    ASSERT_GE(lines.size(), 4u) << ToUtf8(f.Text2.text());
    EXPECT_NE(lines[0].find(desktop.stopKeyProblem), Text::npos) << ToUtf8(lines[0]);
    EXPECT_EQ(lines[1], desktop.notices[0]);
    EXPECT_EQ(lines[2], desktop.notices[1]);
    EXPECT_TRUE(lines[3].starts_with(u"20240315-0754 ")) << ToUtf8(lines[3]);
    EXPECT_EQ(f.Label28.toolTip(), u"Zephrin 9.8.7");
    // No 回测 window on this desktop: its button is not shown.
    EXPECT_FALSE(f.Cmdhuice.visible());

    // The timers run from here: the cycle's first fetch mark fetches.
    const std::size_t requests = w.t.sim.http.requests().size();
    w.t.sim.loop.runUntil(w.msAt(12, 35, 9));
    EXPECT_GT(w.t.sim.http.requests().size(), requests);
}

TEST(DesktopStart, TheBacktestWindowIsWiredBeforeTheLoadAndASecondCopyShowsNothing)
{
    CycleWorld w(kStart);
    program::Desktop desktop;
    desktop.notices = {u"zephrin.ini: line 3: requestTimeoutMs is no number"};
    int opened = 0;
    desktop.wireBacktest = [&] {
        // The window's events are wired, its load has not run yet.
        EXPECT_TRUE(static_cast<bool>(w.t.form.Ttj.onChange));
        EXPECT_TRUE(w.t.form.Label2.caption().empty());
        w.t.form.Cmdhuice.onClick = [&opened] { ++opened; };
    };
    ASSERT_TRUE(program::Start(w.t.app, desktop));
    EXPECT_TRUE(w.t.form.Cmdhuice.visible());
    w.t.form.Cmdhuice.click();
    EXPECT_EQ(opened, 1);

    CycleWorld second(kStart);
    second.t.sim.instance.otherCopyRunning = true;
    desktop.wireBacktest = nullptr;
    EXPECT_FALSE(program::Start(second.t.app, desktop));
    EXPECT_EQ(second.t.form.Text2.text().find(desktop.notices[0]), Text::npos);
}

} // namespace
} // namespace tessaly::testing
