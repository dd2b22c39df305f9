#pragma once
// Faults the draw-results service can be told to show, per run (command line) or at any moment
// (control endpoint), so that the client's handling of a bad service can be tested for real.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::sandbox {

enum class FaultKind
{
    None,
    Delay,      ///< answer normally after `ms` milliseconds
    Stall,      ///< accept the request and never answer (until `ms` or the sandbox stops)
    Close,      ///< send the headers and half the body, then close the connection
    Malformed,  ///< a body cut inside the code member, with bytes that are no UTF-8
    ShortCode,  ///< code with three digits instead of five
    WrongIssue, ///< the document names the previous issue
    CodeInside, ///< the word code first occurs inside another member ("zipcode")
    Stale,      ///< the previous issue's own document (a cache in front of the service)
    BlankColon, ///< a blank after every member's colon: valid JSON, not the service's form
    Down,       ///< an error status without a document, for `ms` milliseconds from when it was set
};

struct Fault
{
    FaultKind kind = FaultKind::None;
    int ms = 0;     ///< for Delay and Stall
    int count = -1; ///< how many draw requests it still spoils; -1 = all
    /// When it was set: Down ends `ms` after it (0 = never).
    std::chrono::steady_clock::time_point setAt = std::chrono::steady_clock::now();
};

std::string_view FaultName(FaultKind kind);
std::optional<FaultKind> ParseFaultKind(std::string_view name);

/// "kind" or "kind:ms", as given on the command line.
std::optional<Fault> ParseFaultFlag(std::string_view text);

/// Every kind's name, for --help and error messages.
std::string FaultNames();

} // namespace tessaly::sandbox
