#pragma once
// The Windows headers the adapters use, in the order they need: windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <timeapi.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on
