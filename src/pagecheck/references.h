#pragma once
// What the calibration saw at each point of the betting page: the references a bet entry
// compares the page with before and after each click. Kept per lottery in the state folder.

#include "pagecheck/compare.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessaly::pagecheck {

/// A digit button's two looks, with the screen point they were taken at: references taken at
/// another point than the one calibrated now are stale, and the point counts as without them.
struct DigitReference
{
    Point at;
    ButtonReferences looks;
};

/// A point with one look (the multiplier field, the bet button).
struct PointLook
{
    Point at;
    Image look;
};

/// How the betting page answers a bet it took: most clear the row; some keep it selected.
enum class PageKind : std::uint8_t
{
    ClearsRow,
    KeepsRow,
};

/// The references of one lottery's page. A digit whose looks are empty has none.
struct PageReferences
{
    static constexpr int kRows = 5;
    static constexpr int kDigits = 10;
    std::array<std::array<DigitReference, kDigits>, kRows> digits{};
    PointLook multiplier;
    PointLook betButton;
    PageKind kind = PageKind::ClearsRow;
};

/// What a bet entry saw of the page when it clicked the bet button. Unchecked: no look was
/// taken (the user chose to bet without references, or the platform cannot capture). Taken: the
/// row went back to unselected, the page took the bet. Sent: a page that keeps its row still
/// showed exactly the bet and nothing else changed.
enum class PageSeen : std::uint8_t
{
    Unchecked,
    Taken,
    Sent,
};

} // namespace tessaly::pagecheck
