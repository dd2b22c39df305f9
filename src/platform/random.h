#pragma once

#include <cstdint>

namespace tessaly::platform {

class Random
{
public:
    virtual ~Random() = default;
    /// Reseeds the generator (the real one from the clock; the sim one deterministically).
    virtual void reseed() = 0;
    /// Uniform in [0, 1).
    virtual double next() = 0;
};

} // namespace tessaly::platform
