#pragma once
// The local clock and the random generator on Windows.

#include "platform/clock.h"
#include "platform/random.h"

#include <cstdint>
#include <random>

namespace tessaly::platform::win32 {

/// The system's local time (GetLocalTime), to the millisecond.
class Win32Clock final : public Clock
{
public:
    LocalDateTime now() override;
};

/// std::mt19937, reseeded from the precise clock's milliseconds and a counter, so two reseeds in
/// the same millisecond still differ.
class Win32Random final : public Random
{
public:
    Win32Random();
    void reseed() override;
    double next() override;

private:
    std::mt19937 engine_;
    std::uint32_t reseeds_ = 0;
};

} // namespace tessaly::platform::win32
