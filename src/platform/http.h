#pragma once
// The one outside service the program asks for data: a blocking HTTPS GET.

#include "base/text.h"

namespace tessaly::platform {

class Http
{
public:
    virtual ~Http() = default;

    /// Blocking GET of `url`. Returns the whole body decoded as text, or an empty text on any
    /// failure (no connection, TLS refused, time-out, HTTP error status, body over the cap).
    /// The caller cannot tell an empty body from a failure, and does not need to.
    virtual Text get(const Text& url) = 0;
};

} // namespace tessaly::platform
