#pragma once
// The trace on virtual time: every action's mark with the virtual time it began at.

#include "platform/sim/sim_time.h"
#include "platform/trace.h"

#include <vector>

namespace tessaly::platform::sim {

class RecordingTrace final : public Trace
{
public:
    explicit RecordingTrace(SimClock& clock) : clock_(clock) { SetTrace(this); }
    ~RecordingTrace() override { SetTrace(nullptr); }
    RecordingTrace(const RecordingTrace&) = delete;
    RecordingTrace& operator=(const RecordingTrace&) = delete;

    void action(TextView mark) override { lines.push_back({Text(mark), clock_.nowMs()}); }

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
