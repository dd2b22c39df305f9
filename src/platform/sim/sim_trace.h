#pragma once
// The trace on virtual time: every action's mark with the virtual time it began at.

#include "platform/sim/sim_time.h"
#include "platform/trace.h"

#include <vector>

namespace tessaly::platform::sim {

class RecordingTrace final : public Trace
{
public:
    explicit RecordingTrace(SimClock& clock) : clock_(clock) {}
    RecordingTrace(const RecordingTrace&) = delete;
    RecordingTrace& operator=(const RecordingTrace&) = delete;

    void action(TextView mark) override
    {
        if (recording)
            lines.push_back({Text(mark), clock_.nowMs()});
    }

    /// Off by default, so that long simulated runs keep no line they do not ask for.
    bool recording = false;

    struct Line
    {
        Text mark;
        std::int64_t atMs = 0;
    };
    std::vector<Line> lines;

private:
    SimClock& clock_;
};

} // namespace tessaly::platform::sim
