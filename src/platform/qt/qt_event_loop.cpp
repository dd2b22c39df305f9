#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <thread>

namespace tessaly::platform::qt {

struct QtEventLoop::Slot
{
    Timer* timer = nullptr;
    QTimer* qtimer = nullptr;
    bool running = false;
    bool missed = false;
    bool catchUp = false; // the next fire is the late tick of a held handler
    int phaseMs = QtEventLoop::kPhaseMs;
    std::int64_t dueMs = 0;
};

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() = default;

std::int64_t QtEventLoop::NextDue(std::int64_t nowMs, int intervalMs, int phaseMs)
{
    return NextPhaseDue(nowMs, intervalMs, phaseMs);
}

void QtEventLoop::addTimer(Timer& timer)
{
    auto slot = std::make_unique<Slot>();
    slot->timer = &timer;
    slot->phaseMs = kPhaseMs + kPhaseStepMs * static_cast<int>(slots_.size());
    slot->qtimer = new QTimer(&context_);
    slot->qtimer->setTimerType(Qt::PreciseTimer);
    slot->qtimer->setSingleShot(true);
    Slot* raw = slot.get();
    QObject::connect(slot->qtimer, &QTimer::timeout, &context_, [this, raw] { fire(*raw); });
    // The listener holds the loop only weakly: a timer switched after the loop is gone (either
    // may be destroyed first) calls into nothing.
    timer.setRestartListener([loop = std::weak_ptr<QtEventLoop*>(self_), raw] {
        if (const auto alive = loop.lock())
            (*alive)->schedule(*raw);
    });
    slots_.push_back(std::move(slot));
    schedule(*raw);
}

void QtEventLoop::schedule(Slot& slot)
{
    slot.qtimer->stop();
    if (!slot.timer->enabled() || slot.timer->interval() <= 0)
        return;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    slot.dueMs = NextDue(now, slot.timer->interval(), slot.phaseMs);
    slot.qtimer->start(static_cast<int>(slot.dueMs - now));
}

void QtEventLoop::fire(Slot& slot)
{
    // A handler that lets events run never sees its own timer again until it has returned; a
    // tick that fell due meanwhile is delivered once, right after it returns.
    if (slot.running) {
        slot.missed = true;
        return;
    }
    // Early by the clock (timer slack, or the wall clock stepped back): wait for the due time.
    if (const std::int64_t now = QDateTime::currentMSecsSinceEpoch(); !slot.catchUp && now < slot.dueMs) {
        if (slot.dueMs - now > slot.timer->interval())
            schedule(slot); // the clock went back by more than an interval: plan from now
        else
            slot.qtimer->start(static_cast<int>(slot.dueMs - now));
        return;
    }
    slot.catchUp = false;
    // The next tick is planned before the handler runs, as the phase demands: when the handler
    // holds the thread past it, that one tick arrives late, once, and the phase goes on from there.
    schedule(slot);
    slot.running = true;
    slot.timer->tick();
    slot.running = false;
    if (slot.missed) {
        slot.missed = false;
        if (slot.timer->enabled() && slot.timer->interval() > 0) {
            slot.catchUp = true;
            slot.qtimer->start(0);
        }
    }
}

void QtEventLoop::sleep(int ms)
{
    if (ms <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sleptMs_ += ms;
}

void QtEventLoop::pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::post(std::function<void()> event)
{
    QMetaObject::invokeMethod(&context_, std::move(event), Qt::QueuedConnection);
}

} // namespace tessaly::platform::qt
