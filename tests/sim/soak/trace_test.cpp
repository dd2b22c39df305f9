// The trace of the cycle's actions: off unless zephrin.ini names a file, one line per action
// with its mark, never a second line for a mark in one period.
#include "base/convert.h"
#include "platform/sim/sim_trace.h"
#include "program/startup.h"
#include "support/sim_app.h"
#include "window/deployment.h"

#include <gtest/gtest.h>
#include <map>

namespace tessaly {
namespace {

TEST(Trace, OffByDefaultAndNamedByTheDeploymentFile)
{
    window::Deployment deploy;
    EXPECT_TRUE(deploy.traceFile.empty());
    window::ApplyDeploymentText(deploy, "traceFile = /tmp/zephrin-trace.txt\n");
    EXPECT_EQ(deploy.traceFile, u"/tmp/zephrin-trace.txt");
    EXPECT_TRUE(deploy.problems.empty());
}

TEST(Trace, OneLinePerActionAtItsMarkInEveryPeriod)
{
    testing::SimApp t;
    t.sim.http.setResponder([](const Text&) { return platform::sim::ScriptedHttp::Answer{Text(), 0}; });
    program::WireForm(t.app);
    program::Form_Load(t.app);
    program::StartTimers(t.app);
    platform::sim::RecordingTrace& trace = t.sim.trace;
    trace.recording = true;
    t.sim.loop.setTickJitter(30);
    t.sim.loop.runFor(10 * 60'000);

    // Ten one-minute periods: each action once per period, at its mark's second.
    std::map<Text, int> perMark;
    for (const auto& line : trace.lines) {
        ++perMark[line.mark];
        const LocalDateTime at = FromEpochMs(line.atMs);
        EXPECT_EQ(u"0:" + FormatTwoDigits(at.second), line.mark) << ToUtf8(FormatDateTime(at));
    }
    for (const char16_t* mark : {u"0:03", u"0:06", u"0:08", u"0:11", u"0:15", u"0:25", u"0:47"})
        EXPECT_NEAR(perMark[mark], 10, 1) << ToUtf8(mark);
    for (const auto& [mark, count] : perMark)
        EXPECT_LE(count, 11) << ToUtf8(mark);
}

} // namespace
} // namespace tessaly
