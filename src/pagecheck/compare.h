#pragma once
// What a capture of the betting page shows at a calibrated point, told by comparing it with the
// small images (references) the calibration took there: the same look, the same look a few
// pixels away (the page moved), or another look altogether (covered, zoomed, disabled).

#include "base/text.h"
#include "pagecheck/image.h"

#include <optional>
#include <vector>

namespace tessaly::pagecheck {

struct Point
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// How far the page's content lies from where the calibration saw it: +x to the right, +y down.
struct Shift
{
    int dx = 0;
    int dy = 0;
    friend bool operator==(const Shift&, const Shift&) = default;
};

/// How unlike two images may be and still show the same thing. A channel that differs by up to
/// `noise` is the same colour (dithering, a faint hover tint, the noise of a scaled capture); up
/// to `maxMismatch` of the pixels may differ beyond that (antialiased edges drawn a little
/// differently).
struct Tolerance
{
    int noise = 48;
    double maxMismatch = 0.01;
};

/// The size of a point's reference: `halfWidth` pixels either side of the point across and
/// `halfHeight` up and down, so that the point is the reference's centre pixel.
struct ReferenceSize
{
    int halfWidth = 12;
    int halfHeight = 10;
};

/// The screen area a point's reference is taken from.
[[nodiscard]] Rect ReferenceRect(Point point, ReferenceSize size = {});
inline constexpr int kDefaultSearch = 4;
/// The area a check captures at the point: the reference's, grown by `search` pixels on every
/// side, so that a page moved by up to `search` pixels is still found.
[[nodiscard]] Rect SearchRect(Point point, ReferenceSize size = {}, int search = kDefaultSearch);

/// The share of the reference's pixels (0 .. 1) that differ beyond `noise` from the capture's
/// pixels under it, the reference's top left corner laid at (x, y) of the capture, which must
/// hold it there.
[[nodiscard]] double Distance(const Image& reference, const Image& capture, int x, int y, int noise);

struct Match
{
    Shift shift;
    double distance = 0;
};

/// Where in `capture` the reference shows best. The capture is the reference's area grown by
/// the same margin on either side (SearchRect), and every placement within the margins is
/// tried. Among equally good placements the one nearest the centre wins, so an unmoved page
/// reads as unmoved. None when no placement is within the tolerance, or the capture is smaller
/// than the reference.
[[nodiscard]] std::optional<Match> FindReference(const Image& reference, const Image& capture,
                                                 Tolerance tolerance = {});

/// The two looks the calibration took of a digit button.
struct ButtonReferences
{
    Image unselected;
    Image selected;
};

enum class Look
{
    Unselected,
    Selected,
    /// Neither reference shows: the button is covered, zoomed, disabled or not there.
    Neither,
};

struct ButtonReading
{
    Look look = Look::Neither;
    /// Where the look was found (no shift for Neither).
    Shift shift;
};

/// Which of its two looks a digit button shows in a capture around its point (SearchRect).
[[nodiscard]] ButtonReading ReadButton(const ButtonReferences& references, const Image& capture,
                                       Tolerance tolerance = {});

/// The area that holds the search areas of all `points` (a row's buttons): one capture of it
/// serves ReadRow, which costs about a quarter of a capture per button.
[[nodiscard]] Rect SearchSpan(const std::vector<Point>& points, ReferenceSize size = {},
                              int search = kDefaultSearch);

/// The look of each button of a row (`references[i]` taken at `points[i]`) in `shot`, a capture
/// of `area` (SearchSpan of the points). A button whose search area `shot` does not hold, or
/// that has no references, reads Neither.
[[nodiscard]] std::vector<ButtonReading> ReadRow(const std::vector<ButtonReferences>& references,
                                                 const std::vector<Point>& points, const Image& shot,
                                                 Rect area, Tolerance tolerance = {}, ReferenceSize size = {},
                                                 int search = kDefaultSearch);

/// True when `after` no longer shows what `before` showed at the same place (the multiplier
/// field once the multiple is typed). Images of different sizes are changed.
[[nodiscard]] bool Changed(const Image& before, const Image& after, Tolerance tolerance = {});

/// The buttons of a row, other than `clicked`, whose look is not what it was before the click
/// (a button that now reads Neither has changed). Readings of unequal rows are all changed.
[[nodiscard]] std::vector<int> OthersChanged(const std::vector<ButtonReading>& before,
                                             const std::vector<ButtonReading>& after, int clicked);

/// The one shift that every reading of a row shows; none when a button reads Neither or two
/// disagree (the page did not simply move).
[[nodiscard]] std::optional<Shift> CommonShift(const std::vector<ButtonReading>& readings);

/// "the page moved by dx,dy", as a failed check names a moved page.
[[nodiscard]] Text PageMovedText(Shift shift);

} // namespace tessaly::pagecheck
