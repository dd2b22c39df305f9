#pragma once
// Desktop notifications: a short message outside the window, for a user who is not looking
// at it (the freedesktop notification service on Linux, a tray balloon on Windows).

#include "base/text.h"

namespace tessaly::platform {

class Notifier
{
public:
    virtual ~Notifier() = default;
    /// Shows the notification; false when the desktop has no notification service.
    virtual bool notify(const Text& title, const Text& body) = 0;
};

/// A desktop without notifications.
class NoNotifier final : public Notifier
{
public:
    bool notify(const Text&, const Text&) override { return false; }
    static Notifier& Instance()
    {
        static NoNotifier none;
        return none;
    }
};

} // namespace tessaly::platform
