#include "page_faults.h"

#include <array>
#include <utility>

namespace tessaly::sandbox {

namespace {

struct KindInfo
{
    PageFaultKind kind;
    std::string_view name;
    int defaultAmount;
};

constexpr std::array<KindInfo, 7> kKinds{{
    {PageFaultKind::None, "none", 0},
    {PageFaultKind::Overlay, "overlay", 0},
    {PageFaultKind::Scroll, "scroll", 30},
    {PageFaultKind::Zoom, "zoom", 125},
    {PageFaultKind::Disabled, "disabled", 0},
    {PageFaultKind::Refuse, "refuse", 0},
    {PageFaultKind::SlowBet, "slow-bet", 2000},
}};

const KindInfo& Info(PageFaultKind kind)
{
    for (const KindInfo& info : kKinds) {
        if (info.kind == kind) {
            return info;
        }
    }
    return kKinds.front();
}

} // namespace

std::optional<PageFaultKind> ParsePageFaultKind(std::string_view name)
{
    for (const KindInfo& info : kKinds) {
        if (info.name == name) {
            return info.kind;
        }
    }
    return std::nullopt;
}

PageFault MakePageFault(PageFaultKind kind, std::optional<int> amount)
{
    return {kind, amount.value_or(Info(kind).defaultAmount)};
}

nlohmann::json PageFaultJson(const PageFault& fault)
{
    return {{"kind", Info(fault.kind).name}, {"amount", fault.amount}};
}

std::string PageFaultNames()
{
    std::string names;
    for (const KindInfo& info : kKinds) {
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
}

} // namespace tessaly::sandbox
