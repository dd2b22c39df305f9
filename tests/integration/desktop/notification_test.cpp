// The run-end notice over a real D-Bus session bus: a small listener owns
// org.freedesktop.Notifications on the private bus the test services start, and must receive
// the Notify call the stop rule's notice sends, with the reason, the profit and the time.
#include "base/convert.h"
#include "cycle/run_end_notice.h"
#include "platform/qt/dbus_notifier.h"
#include "support/sim_app.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace tessaly::testing {
namespace {

/// The notification service as a desktop provides it, reduced to recording Notify.
class NotificationListener final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells Qt that the call was not handled, so only Notify is recorded and
        // answered.
        if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
            message.member() != QLatin1String("Notify"))
            return false;
        received.push_back(message.arguments());
        // Notify returns the notice's id as an unsigned 32-bit number. The call is stored before
        // the reply is built, so the first id is 1 and later ones count up.
        connection.send(message.createReply(QVariantList{static_cast<uint>(received.size())}));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    std::vector<QVariantList> received;
};

class Notification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session bus (run under scripts/with-services.sh)";
        // QCoreApplication keeps references to argc and argv for its whole life, so they must
        // outlive this function.
        static int argc = 1;
        static char name[] = "notification_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. If one exists already it is used, and app_
        // stays null.
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        // A connection of its own, so the call really travels through the bus daemon.
        listenerBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener")));
        ASSERT_TRUE(listenerBus_->isConnected());
        // The object is registered before the name is claimed, so a caller that finds the name
        // also finds the object behind it.
        ASSERT_TRUE(listenerBus_->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                        &listener_));
        ASSERT_TRUE(listenerBus_->registerService(QStringLiteral("org.freedesktop.Notifications")))
            << "another notification service owns the name on this bus";
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so the connection may never
        // have been made.
        if (listenerBus_) {
            listenerBus_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            listenerBus_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            // Qt closes a named connection only when the last QDBusConnection object for it is
            // gone, so this one is dropped before the disconnect.
            listenerBus_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        }
    }
    bool waitForNotices(std::size_t n, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        // Calls reach handleMessage through this thread's event loop, so merely sleeping would
        // never let one in. The count n is the total since the test began, not the number of new
        // notices.
        while (listener_.received.size() < n && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return listener_.received.size() >= n;
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives the
    // connection and the listener.
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<QDBusConnection> listenerBus_;
    NotificationListener listener_;
};

TEST_F(Notification, TheRunEndNoticeArrivesOnTheSessionBus)
{
    SimApp t;
    platform::qt::DBusNotifier notifier;
    platform::sim::SimPlatform& s = t.sim;
    // Only the last service is real here. The ledger's data files are simulated too, so nothing
    // but the notice leaves the test.
    platform::Services services{s.clock,    s.loop,  s.http,    s.input,  s.windowing, s.clipboard, s.shell,
                                s.keystore, s.files, s.dialogs, s.sound,  s.random,    s.instance,  s.trace,
                                s.stop,     s.probe, s.state,   s.marker, s.dataFiles, notifier};
    window::App app{t.form, services, t.deploy};
    t.form.profit = *Decimal::Parse(u"-12.5");

    // The spaces around the reason must be gone from the body checked below.
    cycle::NotifyRunEnded(app, u" 达到下限已停止投注 ");
    ASSERT_TRUE(waitForNotices(1));
    const QVariantList& args = listener_.received[0];
    // Notify takes eight arguments: application name, replaced id, icon, summary, body, actions,
    // hints and time-out. The checks read the name at 0, the summary at 3 and the body at 4.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Zephrin"));
    EXPECT_EQ(args[3].toString().toStdString(), ToUtf8(cycle::kRunEndedTitle));
    // The body has three lines: the reason, the profit with four decimals, so -12.5 becomes
    // -12.5000, and the simulated clock's time without leading zeros in month and day.
    EXPECT_EQ(args[4].toString().toStdString(), "达到下限已停止投注\n盈利：-12.5000\n2024/3/15 12:00:00");
    EXPECT_EQ(s.sound.beeps.size(), 1u);

    // notify=0: nothing goes out.
    t.deploy.notify = false;
    cycle::NotifyRunEnded(app, u"x");
    // The first notice is still counted, so a second would make two. A false result after the full
    // second means that none came.
    EXPECT_FALSE(waitForNotices(2, 1000));
}

} // namespace
} // namespace tessaly::testing
