#pragma once
// Faults the betting page can be told to show at any moment (control endpoint): the usual ways a
// real page stops a click bot from placing what it clicked.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::sandbox {

enum class PageFaultKind
{
    None,
    Overlay,  ///< a notice ("balance too low") laid over the rows, taking their clicks
    Scroll,   ///< the page scrolled down by `amount` pixels (default 30)
    Zoom,     ///< the page zoomed to `amount` percent (default 125)
    Disabled, ///< the digit buttons greyed out and deaf to clicks
    Refuse,   ///< the bet button refuses the bet and the selection stays
    SlowBet,  ///< the bet is taken, and the row cleared, `amount` ms after the click (default 2000)
};

struct PageFault
{
    PageFaultKind kind = PageFaultKind::None;
    int amount = 0;
    friend bool operator==(const PageFault&, const PageFault&) = default;
};

std::optional<PageFaultKind> ParsePageFaultKind(std::string_view name);
/// The fault of that kind, with `amount` or the kind's own default when none is given.
PageFault MakePageFault(PageFaultKind kind, std::optional<int> amount);
/// {"kind":"scroll","amount":30}: what the page and the control endpoint read.
nlohmann::json PageFaultJson(const PageFault& fault);
/// Every kind's name, for --help and error messages.
std::string PageFaultNames();

} // namespace tessaly::sandbox
