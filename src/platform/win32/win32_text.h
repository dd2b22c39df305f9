#pragma once
// Texts at the Windows edge: the window's UTF-16 texts and the wide strings of the ...W calls are
// the same code units, copied across.

#include "base/text.h"

#include <string>

namespace tessaly::platform::win32 {

std::wstring Wide(TextView text);
Text FromWide(std::wstring_view wide);
/// Milliseconds since 1970-01-01 UTC, from the system's precise clock.
long long EpochMs();

} // namespace tessaly::platform::win32
