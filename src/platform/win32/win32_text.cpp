/*
 * Copies text between the program's UTF-16 type and Windows' wide strings unit by unit, and reads
 * the system clock as Unix milliseconds.
 */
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

namespace {
using SystemTimeFn = void(WINAPI*)(LPFILETIME);

/// GetSystemTimePreciseAsFileTime where the system has it (Windows 8 and later), else the
/// coarse clock.
SystemTimeFn SystemTime()
{
    // The lookup runs once, on the first call, and the static keeps its result for later calls.
    // Resolving the name at run time avoids an import that older systems could not load.
    static const SystemTimeFn fn = [] {
        if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
            if (FARPROC found = GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime"))
                return reinterpret_cast<SystemTimeFn>(reinterpret_cast<void*>(found));
        return &GetSystemTimeAsFileTime;
    }();
    return fn;
}
} // namespace

long long EpochMs()
{
    FILETIME ft{};
    SystemTime()(&ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    constexpr unsigned long long kEpochDelta100ns = 116444736000000000ULL; // 1601 to 1970
    // Ticks of 100 ns become milliseconds, rounded down: 116444736000010000 minus the delta leaves
    // 10000, which is 1 ms.
    return static_cast<long long>((t.QuadPart - kEpochDelta100ns) / 10000ULL);
}

} // namespace tessaly::platform::win32
