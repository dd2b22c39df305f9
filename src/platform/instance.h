#pragma once
// One copy of the program per user: a lock the running copy holds for its whole life. A lock
// left by a copy that crashed does not block the next start.

namespace tessaly::platform {

class InstanceLock
{
public:
    virtual ~InstanceLock() = default;
    /// True when this copy now holds the lock; false when another running copy holds it.
    virtual bool acquire() = 0;
};

} // namespace tessaly::platform
