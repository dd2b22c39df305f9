/*
 * Reads the local time field by field and draws doubles from 0.0 up to 1.0, from an engine seeded
 * at construction.
 */
#include "platform/win32/win32_clock.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

LocalDateTime Win32Clock::now()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    LocalDateTime t;
    t.date = Date{st.wYear, st.wMonth, st.wDay};
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    return t;
}

Win32Random::Win32Random()
{
    reseed();
}

void Win32Random::reseed()
{
    const auto ms = static_cast<std::uint64_t>(EpochMs());
    // The seed takes 32-bit words, so the time goes in as low and high halves; the first seeding
    // counts 1.
    std::seed_seq seed{static_cast<std::uint32_t>(ms), static_cast<std::uint32_t>(ms >> 32), ++reseeds_};
    engine_.seed(seed);
}

double Win32Random::next()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

} // namespace tessaly::platform::win32
