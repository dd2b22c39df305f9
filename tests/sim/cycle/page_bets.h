#pragma once
// The bets the betting page got, read from the sim input's recorded clicks and keys in the
// calibrated world (CycleWorld::calibrate): digit i at (100 + 40 i, 300 + 40 row), the multiplier
// field at (700, 500), the bet button at (800, 600). The oracle of the booking tests: what the page got,
// never what the program counted.

#include "base/convert.h"
#include "platform/sim/sim_platform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

struct PageBet
{
    /// The digits on in each row when the bet button went, in the order they went on: a click on
    /// a digit turns it on in its row, a second click in the same row takes it off again, and
    /// the rows keep their own selections (the bet button sends them all and clears them).
    std::array<Text, 5> rows;
    Text digits;   // the digits on, row by row
    int row = -1;  // the one row holding them (0 is 万位); -1 for none or several
    Text multiple; // the digits typed into the multiplier field
    std::int64_t atMs = 0;

    /// Whether the published digits (five, 万位 first) hit the bet in some row.
    bool hitBy(const std::string& drawn) const
    {
        for (std::size_t r = 0; r < rows.size() && r < drawn.size(); ++r) {
            if (rows[r].find(static_cast<char16_t>(drawn[r])) != Text::npos)
                return true;
        }
        return false;
    }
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
                Text& row = current.rows[static_cast<std::size_t>((y - 300) / 40)];
                const auto digit = static_cast<char16_t>(u'0' + (x - 100) / 40);
                if (const std::size_t at = row.find(digit); at != Text::npos)
                    row.erase(at, 1);
                else
                    row += digit;
            } else if (x == 700 && y == 500) {
                typing = true;
                current.multiple.clear();
            } else if (x == 800 && y == 600) {
                current.atMs = e.atMs;
                for (std::size_t r = 0; r < current.rows.size(); ++r) {
                    if (current.rows[r].empty())
                        continue;
                    current.row = current.digits.empty() ? static_cast<int>(r) : -1;
                    current.digits += current.rows[r];
                }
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
