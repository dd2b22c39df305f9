#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace tessaly::platform::qt {

QtEventLoop::QtEventLoop()
    : wake_(new QTimer(&context_)),
      core_([] { return QDateTime::currentMSecsSinceEpoch(); }, [this] { arm(); })
{
    wake_->setTimerType(Qt::PreciseTimer);
    wake_->setSingleShot(true);
    QObject::connect(wake_, &QTimer::timeout, &context_, [this] { core_.runDue(); });
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::addTimer(Timer& timer)
{
    core_.add(timer);
}

void QtEventLoop::arm()
{
    const auto next = core_.nextDueMs();
    if (!next) {
        wake_->stop();
        return;
    }
    const std::int64_t inMs = *next - QDateTime::currentMSecsSinceEpoch();
    // Restarted also from inside a tick, so that a handler that lets events run gets the ticks
    // of the other timers, and its own missed one is seen.
    wake_->start(static_cast<int>(std::clamp<std::int64_t>(inMs, 0, 24 * 3600 * 1000)));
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
