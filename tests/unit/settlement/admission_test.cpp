#include "settlement/settlement.h"

#include <gtest/gtest.h>

namespace tessaly::settlement {
namespace {

// A bet the entry lets in is a bet the page gets: the settlement must be able to price it. A
// multiple the booking cannot hold must be refused at the entry, not found out after the click.
TEST(Admission, EveryAdmittedStakeCanBeBooked)
{
    struct Case
    {
        const char16_t* stake; // Text4
        const char16_t* unit;  // Text5 (digit keys only: any length)
    };
    for (const Case& c : {Case{u"1", u"1"}, Case{u"32767", u"65535"}, Case{u"32767", u"100000"},
                          Case{u"1", u"2147483648"}, Case{u"2", u"99999999999"}}) {
        SCOPED_TRACE(ToUtf8(Text(c.stake)) + " x " + ToUtf8(Text(c.unit)));
        const std::optional<Decimal> stake = Decimal::Parse(c.stake);
        const std::optional<Decimal> unit = Decimal::Parse(c.unit);
        ASSERT_TRUE(stake && unit);
        if (AdmitBet(stake, unit, 1) != Admission::Enter)
            continue;
        const std::optional<StakeFigures> figures = StakeFiguresOf(*stake, *unit, true);
        EXPECT_TRUE(figures.has_value()) << "entered on the page, but no multiple to book it at";
    }
}

} // namespace
} // namespace tessaly::settlement
