#pragma once
// The bets the betting page got, read from the sim input's recorded clicks and keys in the
// calibrated world (CycleWorld::calibrate): digit i at (100 + 40 i, 300 + 40 row), the multiplier
// field at (700, 500), the bet button at (800, 600). The oracle of the booking tests: what the page got,
// never what the program counted.

#include "base/convert.h"
#include "platform/sim/sim_platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

struct PageBet
{
    Text digits;   // the digits clicked, in order
    int row = -1;  // the row they were clicked in: 0 is 万位
    Text multiple; // the digits typed into the multiplier field
    std::int64_t atMs = 0;
};

inline std::vector<PageBet> PageBets(const std::vector<platform::sim::InputEvent>& events)
{
    using platform::sim::InputEvent;
    std::vector<PageBet> bets;
    PageBet current;
    bool typing = false;
    int x = 0, y = 0;
    for (const InputEvent& e : events) {
        if (e.kind == InputEvent::Kind::Move) {
            x = e.x, y = e.y;
        } else if (e.kind == InputEvent::Kind::Click) {
            if (y >= 300 && y <= 460 && (y - 300) % 40 == 0 && x >= 100 && x <= 460 && (x - 100) % 40 == 0) {
                current.digits += static_cast<char16_t>(u'0' + (x - 100) / 40);
                current.row = (y - 300) / 40;
            } else if (x == 700 && y == 500) {
                typing = true;
                current.multiple.clear();
            } else if (x == 800 && y == 600) {
                current.atMs = e.atMs;
                bets.push_back(current);
                current = {};
                typing = false;
            }
        } else if (e.kind == InputEvent::Kind::KeyDown && typing && e.key >= 48 && e.key <= 57) {
            current.multiple += static_cast<char16_t>(u'0' + (e.key - 48));
        }
    }
    return bets;
}

/// The booking of one page bet in yuan at the price `numberPrice` of one number and the prize
/// `prize` per yuan bet on the winning number (19.4 at every unit): the net win of a hit, minus
/// the cost of a miss.
inline Decimal PageBooking(const PageBet& bet, bool hit, const Decimal& numberPrice, const Decimal& prize)
{
    const Decimal multiple = *Decimal::Parse(bet.multiple.empty() ? Text(u"0") : bet.multiple);
    const Decimal cost =
        *numberPrice.times(Decimal::FromInt(static_cast<std::int64_t>(bet.digits.size())))->times(multiple);
    if (!hit)
        return *Decimal().minus(cost);
    const Decimal paid = *prize.times(numberPrice)->times(*Decimal::Parse(u"0.5"))->times(multiple);
    return *paid.minus(cost);
}

} // namespace tessaly::testing
