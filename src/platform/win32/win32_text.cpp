#include "platform/win32/win32_text.h"

#include "platform/win32/win32_api.h"

namespace tessaly::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

std::wstring Wide(TextView text)
{
    return std::wstring(text.begin(), text.end());
}

Text FromWide(std::wstring_view wide)
{
    return Text(wide.begin(), wide.end());
}

long long EpochMs()
{
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    constexpr unsigned long long kEpochDelta100ns = 116444736000000000ULL; // 1601 to 1970
    return static_cast<long long>((t.QuadPart - kEpochDelta100ns) / 10000ULL);
}

} // namespace tessaly::platform::win32
