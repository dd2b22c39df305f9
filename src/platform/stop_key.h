#pragma once
// What the stop hot key of every desktop does with its presses, whichever way they arrive: a
// press is held until the bet entry takes it; one that comes through the window's event loop
// runs the handler; the entry's own wait ends as soon as one is there. A desktop says only how
// it takes the presses that arrived and how it sleeps until one may have.

#include "platform/stop_signal.h"

#include <functional>

namespace tessaly::platform {

class StopKey : public StopSignal
{
public:
    bool sleepUnlessStopped(EventLoop& loop, int ms) final;
    bool takeRequest() final;
    void setHandler(std::function<void()> handler) final { handler_ = std::move(handler); }

    /// A press that came through the window's event loop: held, and the handler runs.
    void pressed();

protected:
    /// Takes the presses that arrived, running nothing else; true when there was one.
    virtual bool drain() = 0;
    /// Sleeps until a press may have arrived, `ms` milliseconds at the most.
    virtual void waitForPress(int ms) = 0;

private:
    bool requested_ = false;
    std::function<void()> handler_;
};

} // namespace tessaly::platform
