// The operator-safety keys of zephrin.ini: the dry run's default and the stop hot key's chord.
#include "window/deployment.h"

#include <gtest/gtest.h>

namespace tessaly::window {
namespace {

TEST(DeploymentSafety, DryRunTakesZeroOrOneAndTheChordAnyText)
{
    struct Case
    {
        const char* text;
        bool dryRun;
        const char16_t* chord;
        std::size_t problems;
    };
    for (const Case& c :
         {Case{"", false, u"Ctrl+Alt+Pause", 0}, Case{"dryRun=1\n", true, u"Ctrl+Alt+Pause", 0},
          Case{"dryRun=0\nstopHotkey=Ctrl+Shift+F12\n", false, u"Ctrl+Shift+F12", 0},
          Case{"dryRun=yes\n", false, u"Ctrl+Alt+Pause", 1},
          Case{"dryRun = 1 \n", true, u"Ctrl+Alt+Pause", 0}}) {
        Deployment d;
        ApplyDeploymentText(d, c.text);
        EXPECT_EQ(d.dryRun, c.dryRun) << c.text;
        EXPECT_EQ(d.stopHotkey, c.chord) << c.text;
        EXPECT_EQ(d.problems.size(), c.problems) << c.text;
    }
}

} // namespace
} // namespace tessaly::window
