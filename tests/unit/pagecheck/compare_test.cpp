// What a capture shows at a calibrated point, on synthetic pages: a row of digit buttons drawn
// the way a betting page draws them (a border, a face, the digit), then moved, covered, zoomed,
// greyed or selected.

#include "pagecheck/compare.h"
#include "support/case_name.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace tessaly::pagecheck {
namespace {

constexpr Rgb kPage{245, 243, 238};
constexpr int kButtonWidth = 34, kButtonHeight = 30, kPitch = 42, kLeft = 40, kTop = 45;

enum class Style
{
    Plain,
    Selected,
    Disabled
};

// Digits 0 .. 9 and "10" as 3×5 bitmaps (one row a line, "#" is ink); "10" borrows a bar.
constexpr std::array<const char*, 11> kGlyphs{"####.##.##.####", "..#..#..#..#..#", "###..#####..###",
                                              "###..####..####", "#.##.####..#..#", "####..###..####",
                                              "####..####.####", "###..#..#..#..#", "####.#####.####",
                                              "####.####..####", "#.##.##.##.##.#"};

Point ButtonCentre(int digit)
{
    return {kLeft + digit * kPitch + kButtonWidth / 2, kTop + kButtonHeight / 2};
}

void DrawButton(Image& page, int digit, Style style, Point at)
{
    const Rgb face = style == Style::Selected ? Rgb{204, 51, 51} : Rgb{239, 239, 239};
    const Rgb ink = style == Style::Selected   ? Rgb{255, 255, 255}
                    : style == Style::Disabled ? Rgb{170, 170, 170}
                                               : Rgb{16, 16, 16};
    const Rgb border = style == Style::Disabled ? Rgb{200, 200, 200} : Rgb{118, 118, 118};
    const int left = at.x - kButtonWidth / 2, top = at.y - kButtonHeight / 2;
    page.fill({left, top, kButtonWidth, kButtonHeight}, border);
    page.fill({left + 1, top + 1, kButtonWidth - 2, kButtonHeight - 2}, face);
    // The glyph, each bitmap cell 2×2 pixels, centred on the button.
    const char* glyph = kGlyphs[static_cast<std::size_t>(digit)];
    for (int cell = 0; cell < 15; ++cell) {
        if (glyph[cell] == '#') {
            page.fill({at.x - 3 + 2 * (cell % 3), at.y - 5 + 2 * (cell / 3), 2, 2}, ink);
        }
    }
}

/// The row of eleven buttons, every one in `style` but `special` in `specialStyle`, the whole
/// content moved by `shift`.
Image Row(Style style = Style::Plain, int special = -1, Style specialStyle = Style::Selected,
          Shift shift = {})
{
    Image page(560, 140, kPage);
    for (int d = 0; d <= 10; ++d) {
        const Point c = ButtonCentre(d);
        DrawButton(page, d, d == special ? specialStyle : style, {c.x + shift.dx, c.y + shift.dy});
    }
    return page;
}

Image Capture(const Image& page, Point point, ReferenceSize size = {})
{
    return page.crop(SearchRect(point, size)).value();
}

ButtonReferences ReferencesOf(int digit)
{
    const Rect r = ReferenceRect(ButtonCentre(digit));
    return {Row().crop(r).value(), Row(Style::Selected).crop(r).value()};
}

/// The page zoomed about `centre` (nearest pixel), as a browser at 125 % draws it.
Image Zoomed(const Image& page, Point centre, double factor)
{
    Image out(page.width(), page.height(), kPage);
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const int sx = centre.x + static_cast<int>(std::floor((x - centre.x) / factor));
            const int sy = centre.y + static_cast<int>(std::floor((y - centre.y) / factor));
            if (sx >= 0 && sy >= 0 && sx < page.width() && sy < page.height()) {
                out.set(x, y, page.at(sx, sy));
            }
        }
    }
    return out;
}

Image Noisy(Image page, int amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delta(-amplitude, amplitude);
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* p = page.row(y);
        for (int i = 0; i < page.width() * 3; ++i) {
            p[i] = static_cast<std::uint8_t>(std::clamp(p[i] + delta(random), 0, 255));
        }
    }
    return page;
}

struct PageCase
{
    const char* name;
    std::function<Image()> page;
    Look look;
    Shift shift;
};

class ButtonLook : public ::testing::TestWithParam<PageCase>
{};

constexpr int kDigit = 5;

TEST_P(ButtonLook, ReadsTheLookAndTheShiftAtThePoint)
{
    const PageCase& c = GetParam();
    const ButtonReading reading = ReadButton(ReferencesOf(kDigit), Capture(c.page(), ButtonCentre(kDigit)));
    EXPECT_EQ(reading.look, c.look);
    EXPECT_EQ(reading.shift, c.shift);
}

// Antialiasing: a handful of pixels of the face drawn quite another colour (under 1 %).
Image Speckled()
{
    Image page = Row();
    const Point c = ButtonCentre(kDigit);
    page.set(c.x - 10, c.y - 8, {90, 90, 90});
    page.set(c.x + 9, c.y + 7, {90, 90, 90});
    return page;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonLook,
    ::testing::Values(
        PageCase{"Same", [] { return Row(); }, Look::Unselected, {}},
        PageCase{"Noise", [] { return Noisy(Row(), 20, 7); }, Look::Unselected, {}},
        PageCase{"AntialiasedEdges", Speckled, Look::Unselected, {}},
        PageCase{"ShiftedRight1",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {1, 0});
                 },
                 Look::Unselected,
                 {1, 0}},
        PageCase{"ShiftedDown1",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {0, 1});
                 },
                 Look::Unselected,
                 {0, 1}},
        PageCase{"ShiftedLeft2Down3",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {-2, 3});
                 },
                 Look::Unselected,
                 {-2, 3}},
        PageCase{"ShiftedBy4Up",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {4, -4});
                 },
                 Look::Unselected,
                 {4, -4}},
        PageCase{"ShiftedBeyondTheSearch",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {0, 5});
                 },
                 Look::Neither,
                 {}},
        PageCase{"MovedByOneButtonPitch",
                 [] {
                     return Row(Style::Plain, -1, Style::Plain, {kPitch, 0});
                 },
                 Look::Neither,
                 {}},
        PageCase{"CoveredByAnOverlay",
                 [] {
                     Image page = Row();
                     page.fill({0, 30, 560, 60}, {60, 60, 70});
                     return page;
                 },
                 Look::Neither,
                 {}},
        PageCase{"HalfCovered",
                 [] {
                     Image page = Row();
                     page.fill({0, 0, 560, ButtonCentre(kDigit).y}, {255, 255, 255});
                     return page;
                 },
                 Look::Neither,
                 {}},
        PageCase{"Zoomed125", [] { return Zoomed(Row(), ButtonCentre(kDigit), 1.25); }, Look::Neither, {}},
        PageCase{"Disabled", [] { return Row(Style::Disabled); }, Look::Neither, {}},
        PageCase{"Selected", [] { return Row(Style::Plain, kDigit); }, Look::Selected, {}},
        PageCase{
            "SelectedNoisy", [] { return Noisy(Row(Style::Plain, kDigit), 20, 11); }, Look::Selected, {}},
        PageCase{"SelectedAndShifted",
                 [] {
                     return Row(Style::Plain, kDigit, Style::Selected, {2, -1});
                 },
                 Look::Selected,
                 {2, -1}},
        PageCase{"NeighbourSelected", [] { return Row(Style::Plain, kDigit + 1); }, Look::Unselected, {}}),
    testing::CaseName());

TEST(FindReference, AnUnmovedPlainAreaReadsAsUnmovedAndATooSmallCaptureFindsNothing)
{
    const Image plain(25, 21, kPage);
    const std::optional<Match> m = FindReference(plain, Image(33, 29, kPage));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->shift, Shift{});
    EXPECT_FALSE(FindReference(plain, Image(24, 29, kPage)).has_value());
    EXPECT_FALSE(FindReference(Image(), Image(33, 29, kPage)).has_value());
}

// The tolerance is a share of the reference: one pixel more than it allows is another image.
TEST(FindReference, TheMismatchBoundIsInclusive)
{
    Image reference(10, 10, kPage); // 100 pixels: 1 % is one pixel
    Image capture = reference;
    capture.set(3, 3, {0, 0, 0});
    EXPECT_TRUE(FindReference(reference, capture).has_value());
    capture.set(6, 6, {0, 0, 0});
    EXPECT_FALSE(FindReference(reference, capture).has_value());
    capture.set(6, 6, {kPage.r, kPage.g, static_cast<std::uint8_t>(kPage.b - 48)}); // within the noise
    EXPECT_TRUE(FindReference(reference, capture).has_value());
}

TEST(Changed, TheFieldChangesWithItsTextNotWithNoise)
{
    const auto field = [](int digit) {
        Image page(200, 60, kPage);
        DrawButton(page, digit, Style::Plain, {100, 30});
        return page.crop(ReferenceRect({100, 30}, {40, 12})).value();
    };
    EXPECT_TRUE(Changed(field(1), field(6)));
    EXPECT_FALSE(Changed(field(1), Noisy(field(1), 20, 3)));
    EXPECT_FALSE(Changed(field(6), field(6)));
    EXPECT_TRUE(Changed(field(6), field(6).crop({0, 0, 40, 20}).value()));
}

TEST(Row, OnlyTheClickedButtonMayChangeAndAMovedRowMovesAsOne)
{
    const auto read = [](const Image& page) {
        std::vector<ButtonReading> readings;
        for (int d = 0; d <= 10; ++d) {
            readings.push_back(ReadButton(ReferencesOf(d), Capture(page, ButtonCentre(d))));
        }
        return readings;
    };
    const std::vector<ButtonReading> before = read(Row());
    EXPECT_EQ(OthersChanged(before, read(Row(Style::Plain, 3)), 3), std::vector<int>{});
    // The click selected its neighbour instead (the page moved by one pitch between the checks).
    EXPECT_EQ(OthersChanged(before, read(Row(Style::Plain, 4)), 3), std::vector<int>{4});
    Image covered = Row(Style::Plain, 3);
    covered.fill({ButtonCentre(7).x - 20, 0, 40, 140}, {60, 60, 70});
    EXPECT_EQ(OthersChanged(before, read(covered), 3), std::vector<int>{7});
    EXPECT_EQ(OthersChanged(before, {}, 3).size(), 10u);

    EXPECT_EQ(CommonShift(before), Shift{});
    EXPECT_EQ(CommonShift(read(Row(Style::Plain, -1, Style::Plain, {-3, 2}))), (Shift{-3, 2}));
    EXPECT_EQ(CommonShift(read(covered)), std::nullopt);
    EXPECT_EQ(CommonShift({}), std::nullopt);
    EXPECT_EQ(PageMovedText({-3, 2}), u"the page moved by -3,2");
}

// One capture of the row reads as a capture per button does; a point the capture misses reads
// Neither.
TEST(Row, OneCaptureOfTheRowReadsAsACapturePerButton)
{
    std::vector<Point> points;
    std::vector<ButtonReferences> references;
    for (int d = 0; d <= 10; ++d) {
        points.push_back(ButtonCentre(d));
        references.push_back(ReferencesOf(d));
    }
    const Image page = Row(Style::Plain, 6, Style::Selected, {1, -2});
    const Rect span = SearchSpan(points);
    EXPECT_EQ(span, (Rect{ButtonCentre(0).x - 16, ButtonCentre(0).y - 14, 10 * kPitch + 33, 29}));
    const std::vector<ButtonReading> row = ReadRow(references, points, page.crop(span).value(), span);
    ASSERT_EQ(row.size(), 11u);
    for (int d = 0; d <= 10; ++d) {
        const ButtonReading one = ReadButton(references[d], Capture(page, points[d]));
        EXPECT_EQ(row[d].look, one.look) << d;
        EXPECT_EQ(row[d].shift, one.shift) << d;
    }
    EXPECT_EQ(row[6].look, Look::Selected);
    EXPECT_EQ(CommonShift(row), (Shift{1, -2}));

    points.push_back({ButtonCentre(10).x + kPitch, ButtonCentre(10).y});
    EXPECT_EQ(ReadRow(references, points, page.crop(span).value(), span).back().look, Look::Neither);
}

TEST(Image, CropsOnlyWhatLiesInside)
{
    Image page(4, 3, kPage);
    page.set(2, 1, {1, 2, 3});
    const std::optional<Image> part = page.crop({1, 1, 3, 2});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->at(1, 0), (Rgb{1, 2, 3}));
    EXPECT_FALSE(page.crop({2, 1, 3, 2}).has_value());
    EXPECT_FALSE(page.crop({-1, 0, 2, 2}).has_value());
    EXPECT_FALSE(page.crop({0, 0, 0, 2}).has_value());
    EXPECT_TRUE(Image(0, 5).empty());
}

} // namespace
} // namespace tessaly::pagecheck
