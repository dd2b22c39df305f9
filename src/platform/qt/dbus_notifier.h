#pragma once
// Desktop notifications through the freedesktop notification service on the D-Bus session bus
// (org.freedesktop.Notifications, method Notify). The call is sent without waiting for the
// answer, so a slow or missing service never holds the window.

#include "platform/notifier.h"

namespace tessaly::platform::qt {

class DBusNotifier final : public Notifier
{
public:
    /// False when there is no session bus or the message could not be queued.
    bool notify(const Text& title, const Text& body) override;
};

} // namespace tessaly::platform::qt
