#pragma once

#include "base/text.h"

namespace tessaly::platform {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    /// The clipboard's plain text; empty when it holds none or its owner does not answer in time.
    virtual Text text() = 0;
};

} // namespace tessaly::platform
