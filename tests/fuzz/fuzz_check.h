#pragma once
// What every fuzz target shares: the input as text, and a check that stops the run with the
// broken invariant and the input that broke it (libFuzzer then writes the input to a crash file).

#include "base/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaly::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

/// The input as a window text: UTF-8 decoded, invalid sequences as U+FFFD (as a paste would be).
inline Text InputText(const std::uint8_t* data, std::size_t size)
{
    return FromUtf8(Bytes(data, size));
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

} // namespace tessaly::fuzz

// Checks an invariant; `detail` is any expression giving a std::string (evaluated on failure).
#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::tessaly::fuzz::Fail(__FILE__, __LINE__, #condition, (detail));                                 \
    } while (false)
