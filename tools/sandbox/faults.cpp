/*
 * Turns fault kinds into names and back, and reads the KIND[:MS] form, all from one table, so a
 * kind missing from it can't be parsed, isn't listed for the user and prints as "none".
 */
#include "faults.h"

#include <array>
#include <charconv>
#include <utility>

namespace tessaly::sandbox {

namespace {

constexpr std::array<std::pair<FaultKind, std::string_view>, 11> kNames{{
    {FaultKind::None, "none"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Stall, "stall"},
    {FaultKind::Close, "close"},
    {FaultKind::Malformed, "malformed"},
    {FaultKind::ShortCode, "short-code"},
    {FaultKind::WrongIssue, "wrong-issue"},
    {FaultKind::CodeInside, "code-inside"},
    {FaultKind::Stale, "stale"},
    {FaultKind::BlankColon, "blank-colon"},
    {FaultKind::Down, "down"},
}};

} // namespace

std::string_view FaultName(FaultKind kind)
{
    for (const auto& [k, name] : kNames) {
        if (k == kind) {
            return name;
        }
    }
    return "none";
}

std::optional<FaultKind> ParseFaultKind(std::string_view name)
{
    for (const auto& [k, n] : kNames) {
        if (n == name) {
            return k;
        }
    }
    return std::nullopt;
}

// Text with no colon, such as "close", is taken whole, because substr accepts npos as a length,
// and ms stays 0. In "stall:5000" all that follows the colon must be part of the number: "stall:",
// "stall:5s", a negative value and one too large for int give nullopt.
std::optional<Fault> ParseFaultFlag(std::string_view text)
{
    const auto colon = text.find(':');
    const auto kind = ParseFaultKind(text.substr(0, colon));
    if (!kind) {
        return std::nullopt;
    }
    Fault fault;
    fault.kind = *kind;
    if (colon != std::string_view::npos) {
        const std::string_view ms = text.substr(colon + 1);
        const auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), fault.ms);
        if (ec != std::errc() || end != ms.data() + ms.size() || fault.ms < 0) {
            return std::nullopt;
        }
    }
    return fault;
}

std::string FaultNames()
{
    std::string names;
    for (const auto& [k, name] : kNames) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

} // namespace tessaly::sandbox
