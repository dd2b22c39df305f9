// The text and table rules of the analysis that need no window events.
#include "analysis/dynamic_position.h"
#include "analysis/kill_panel.h"
#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "window/form1.h"

#include <gtest/gtest.h>

namespace tessaly::analysis {
namespace {

using Counts = std::array<std::int16_t, 10>;

TEST(SortCountsDescending, SortsLargerFirst)
{
    Counts values{1, 2, 1, 2, 0, 2, 0, 1, 0, 1};
    SortCountsDescending(values);
    EXPECT_EQ(values, (Counts{2, 2, 2, 1, 1, 1, 1, 0, 0, 0}));
    // The one large count starts in the last slot and has to travel to the front, past equal
    // zeros.
    values = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1501};
    SortCountsDescending(values);
    EXPECT_EQ(values, (Counts{1501, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SortUnique, TextOrderWithDuplicatesCollapsed)
{
    // The order is by character, not by number: "10|3" comes before "1|0" because "0" sorts below
    // "|". The empty text sorts first and its duplicate collapses like the others.
    EXPECT_EQ(SortUnique({u"2|5", u"1|0", u"", u"10|3", u"1|0", u"2|5", u""}),
              (std::vector<Text>{u"", u"10|3", u"1|0", u"2|5"}));
    EXPECT_EQ(SortUnique({}), std::vector<Text>{});
}

TEST(SlotColours, ColdBlueToHotRed)
{
    window::Form1 form;
    InitSlotColours(form);
    EXPECT_EQ(form.slotColours[0], (window::Rgb{0, 0, 255}));
    EXPECT_EQ(form.slotColours[2], (window::Rgb{176, 196, 222}));
    EXPECT_EQ(form.slotColours[5], (window::Rgb{0, 255, 0}));
    EXPECT_EQ(form.slotColours[8], (window::Rgb{255, 165, 0}));
    EXPECT_EQ(form.slotColours[9], (window::Rgb{255, 0, 0}));
}

TEST(DigitTexts, SortAndDistinct)
{
    EXPECT_EQ(SortDigits(u"01234567895"), u"01234556789");
    // DistinctDigits keeps the order of first appearance, as "5153" giving "513" below shows, so
    // the ascending result here comes from sorting first.
    EXPECT_EQ(DistinctDigits(SortDigits(u"01234567895")), u"0123456789");
    EXPECT_EQ(SortDigits(u"3058"), u"0358");
    EXPECT_EQ(SortDigits(u"0"), u"0");
    EXPECT_EQ(SortDigits(u""), u"");
    EXPECT_EQ(DistinctDigits(u"5153"), u"513");
    EXPECT_EQ(DistinctDigits(u""), u"");
}

TEST(MissingDigits, AscendingWithoutSeparators)
{
    window::Form1 form;
    // The function reads the number set from the form's box; the order typed there does not affect
    // the ascending result.
    form.Texshu.setText(u"97531");
    EXPECT_EQ(MissingDigits(form), u"02468");
    form.Texshu.setText(u"");
    EXPECT_EQ(MissingDigits(form), u"0123456789");
}

TEST(ComplementDigits, TheDigitsLeftOutSeparatedByBlanks)
{
    EXPECT_EQ(ComplementDigits(u"1 3 5 7 9"), u"0 2 4 6 8");
    EXPECT_EQ(ComplementDigits(u""), u"0 1 2 3 4 5 6 7 8 9");
    // With all ten digits present nothing is left, and no stray blank either.
    EXPECT_EQ(ComplementDigits(u"9876543210"), u"");
    EXPECT_EQ(ComplementDigits(u"012345678"), u"9");
}

TEST(AcceptNumberSet, DigitsOnlyAndEnoughOfThem)
{
    // The repeated 5 counts once: "5150" holds the three digits 0, 1 and 5, which meets a minimum
    // of 3 but not the 4 asked next.
    EXPECT_EQ(AcceptNumberSet(u"5150", 3), u"015");
    EXPECT_EQ(AcceptNumberSet(u"5150", 4), u"");
    EXPECT_EQ(AcceptNumberSet(u"0123456789", 12), u"0123456789"); // at most ten can be asked
    EXPECT_EQ(AcceptNumberSet(u"7", 0), u"7");
    EXPECT_EQ(AcceptNumberSet(u"", 0), u"");
    // Three digits would meet the minimum of 1, but the blanks make the whole text unacceptable.
    EXPECT_EQ(AcceptNumberSet(u"1 2 3", 1), u"");
}

} // namespace
} // namespace tessaly::analysis
