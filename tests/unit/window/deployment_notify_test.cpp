// notify= in zephrin.ini: 0 and 1 switch the run-end notice; anything else is reported and the
// notice stays on.
#include "window/deployment.h"

#include <gtest/gtest.h>

namespace tessaly::window {
namespace {

TEST(DeploymentNotify, ZeroAndOneSwitchItAnythingElseIsReported)
{
    struct Case
    {
        const char* text;
        bool notify;
        std::size_t problems;
    };
    const Case cases[] = {
        {"", true, 0},
        {"notify=0\n", false, 0},
        {"notify = 1\r\n", true, 0},
        {"notify=off\n", true, 1},
        {"notify=0\nnotify=2\n", false, 1},
    };
    for (const Case& c : cases) {
        Deployment d;
        ApplyDeploymentText(d, c.text);
        EXPECT_EQ(d.notify, c.notify) << c.text;
        EXPECT_EQ(d.problems.size(), c.problems) << c.text;
    }
}

} // namespace
} // namespace tessaly::window
