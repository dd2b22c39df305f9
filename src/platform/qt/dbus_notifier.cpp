/*
 * Sends one Notify call over the session bus and reports only whether it was queued, not whether
 * anything was shown.
 */
#include "platform/qt/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tessaly::platform::qt {

namespace {

// Shown for ten seconds, unless the user's desktop decides otherwise.
constexpr int kExpireMs = 10000;

QString ToQString(const Text& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace

bool DBusNotifier::notify(const Text& title, const Text& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The D-Bus signature follows the C++ types: without the cast the zero would go out as a
    // signed int, where Notify takes an unsigned one. Zero asks for a new notification instead of
    // replacing one.
    call << QStringLiteral("Zephrin") << static_cast<uint>(0) << QString() << ToQString(title)
         << ToQString(body) << QStringList() << QVariantMap() << kExpireMs;
    return bus.send(call);
}

} // namespace tessaly::platform::qt
