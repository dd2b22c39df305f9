#pragma once
// The optional trace of the cycle's actions, for measuring how closely the actions keep to their
// marks in real time. Off by default: zephrin.ini's traceFile names the file that switches it
// on. A line holds the mark of the action and the times; nothing of the window's content, and
// never the access key.

#include "base/text.h"

namespace tessaly::platform {

class Trace
{
public:
    virtual ~Trace() = default;
    /// An action of the cycle begins; `mark` is the period clock mark it belongs to ("0:11").
    /// The trace takes the times itself.
    virtual void action(TextView mark) = 0;
};

/// The trace of a run without a trace file: records nothing.
class NoTrace final : public Trace
{
public:
    void action(TextView) override {}
    static Trace& Instance()
    {
        static NoTrace none;
        return none;
    }
};

} // namespace tessaly::platform
