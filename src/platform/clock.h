#pragma once
// Every reading of the local date and time goes through this seam.

#include "base/datetime.h"

namespace tessaly::platform {

class Clock
{
public:
    virtual ~Clock() = default;
    /// The current local date and time (the lottery's time zone is assumed to be the local one).
    virtual LocalDateTime now() = 0;
};

} // namespace tessaly::platform
