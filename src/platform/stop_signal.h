#pragma once
// The user's way out while Zephrin acts on the screen: a global hot key that asks for a stop.
//
// A press outside a bet entry reaches the program as an event (the handler runs on the window's
// thread like any other event). A press during an entry cuts the entry's current wait short:
// the wait itself watches for it, and no other event runs meanwhile.

#include "platform/eventloop.h"

#include <functional>

namespace tessaly::platform {

class StopSignal
{
public:
    virtual ~StopSignal() = default;
    /// Blocks like `loop.sleep(ms)` (no event runs) but returns as soon as a stop is asked for:
    /// true when that happened (now or before the wait, not yet taken), false after the full time.
    virtual bool sleepUnlessStopped(EventLoop& loop, int ms) = 0;
    /// True once when a stop was asked for since the last call; the request is then taken.
    virtual bool takeRequest() = 0;
    /// Runs on the window's thread for every press that arrives while no wait watches for it.
    virtual void setHandler(std::function<void()> handler) = 0;
};

/// A platform without a hot key: the waits are plain sleeps and no stop is ever asked for.
class NoStopSignal final : public StopSignal
{
public:
    bool sleepUnlessStopped(EventLoop& loop, int ms) override
    {
        loop.sleep(ms);
        return false;
    }
    bool takeRequest() override { return false; }
    void setHandler(std::function<void()>) override {}
    static StopSignal& Instance()
    {
        static NoStopSignal none;
        return none;
    }
};

} // namespace tessaly::platform
