#include "pagecheck/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace tessaly::pagecheck {

namespace {

/// The pixels of the reference laid at (x, y) of the capture that differ beyond `noise`,
/// counted until `limit` is passed (a worse placement need not be counted to its end).
long Mismatches(const Image& reference, const Image& capture, int x, int y, int noise, long limit)
{
    long count = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(reference.width()) * 3;
    for (int row = 0; row < reference.height(); ++row) {
        const std::uint8_t* a = reference.row(row);
        const std::uint8_t* b = capture.row(y + row) + static_cast<std::size_t>(x) * 3;
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            const int dr = std::abs(int{a[i]} - int{b[i]});
            const int dg = std::abs(int{a[i + 1]} - int{b[i + 1]});
            const int db = std::abs(int{a[i + 2]} - int{b[i + 2]});
            if (dr > noise || dg > noise || db > noise) {
                ++count;
            }
        }
        if (count > limit) {
            return count;
        }
    }
    return count;
}

long PixelCount(const Image& image)
{
    return static_cast<long>(image.width()) * image.height();
}

} // namespace

Rect ReferenceRect(Point point, ReferenceSize size)
{
    return {point.x - size.halfWidth, point.y - size.halfHeight, 2 * size.halfWidth + 1,
            2 * size.halfHeight + 1};
}

Rect SearchRect(Point point, ReferenceSize size, int search)
{
    const Rect r = ReferenceRect(point, size);
    return {r.x - search, r.y - search, r.width + 2 * search, r.height + 2 * search};
}

double Distance(const Image& reference, const Image& capture, int x, int y, int noise)
{
    if (reference.empty()) {
        return 0;
    }
    const long all = PixelCount(reference);
    return static_cast<double>(Mismatches(reference, capture, x, y, noise, all)) / static_cast<double>(all);
}

std::optional<Match> FindReference(const Image& reference, const Image& capture, Tolerance tolerance)
{
    if (reference.empty() || capture.width() < reference.width() || capture.height() < reference.height()) {
        return std::nullopt;
    }
    const int marginX = (capture.width() - reference.width()) / 2;
    const int marginY = (capture.height() - reference.height()) / 2;
    const long all = PixelCount(reference);
    const long allowed = static_cast<long>(std::floor(tolerance.maxMismatch * static_cast<double>(all)));

    long best = std::numeric_limits<long>::max();
    Shift bestShift;
    int bestRing = 0;
    for (int dy = -marginY; dy <= marginY; ++dy) {
        for (int dx = -marginX; dx <= marginX; ++dx) {
            const long limit = std::min(best, allowed);
            const long count =
                Mismatches(reference, capture, marginX + dx, marginY + dy, tolerance.noise, limit);
            const int ring = std::abs(dx) + std::abs(dy);
            if (count < best || (count == best && ring < bestRing)) {
                best = count;
                bestShift = {dx, dy};
                bestRing = ring;
            }
        }
    }
    if (best > allowed) {
        return std::nullopt;
    }
    return Match{bestShift, static_cast<double>(best) / static_cast<double>(all)};
}

ButtonReading ReadButton(const ButtonReferences& references, const Image& capture, Tolerance tolerance)
{
    const std::optional<Match> unselected = FindReference(references.unselected, capture, tolerance);
    const std::optional<Match> selected = FindReference(references.selected, capture, tolerance);
    if (unselected && (!selected || unselected->distance <= selected->distance)) {
        return {Look::Unselected, unselected->shift};
    }
    if (selected) {
        return {Look::Selected, selected->shift};
    }
    return {};
}

Rect SearchSpan(const std::vector<Point>& points, ReferenceSize size, int search)
{
    if (points.empty()) {
        return {};
    }
    Rect span = SearchRect(points.front(), size, search);
    int right = span.x + span.width, bottom = span.y + span.height;
    for (const Point& p : points) {
        const Rect r = SearchRect(p, size, search);
        span.x = std::min(span.x, r.x);
        span.y = std::min(span.y, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return {span.x, span.y, right - span.x, bottom - span.y};
}

std::vector<ButtonReading> ReadRow(const std::vector<ButtonReferences>& references,
                                   const std::vector<Point>& points, const Image& shot, Rect area,
                                   Tolerance tolerance, ReferenceSize size, int search)
{
    std::vector<ButtonReading> readings;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Rect r = SearchRect(points[i], size, search);
        const std::optional<Image> part = shot.crop({r.x - area.x, r.y - area.y, r.width, r.height});
        readings.push_back(part && i < references.size() ? ReadButton(references[i], *part, tolerance)
                                                         : ButtonReading{});
    }
    return readings;
}

bool Changed(const Image& before, const Image& after, Tolerance tolerance)
{
    if (before.width() != after.width() || before.height() != after.height()) {
        return true;
    }
    return Distance(before, after, 0, 0, tolerance.noise) > tolerance.maxMismatch;
}

std::vector<int> OthersChanged(const std::vector<ButtonReading>& before,
                               const std::vector<ButtonReading>& after, int clicked)
{
    std::vector<int> changed;
    const std::size_t count = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<int>(i) == clicked) {
            continue;
        }
        if (before.size() != after.size() || after[i].look == Look::Neither ||
            after[i].look != before[i].look) {
            changed.push_back(static_cast<int>(i));
        }
    }
    return changed;
}

std::optional<Shift> CommonShift(const std::vector<ButtonReading>& readings)
{
    if (readings.empty()) {
        return std::nullopt;
    }
    for (const ButtonReading& r : readings) {
        if (r.look == Look::Neither || r.shift != readings.front().shift) {
            return std::nullopt;
        }
    }
    return readings.front().shift;
}

Text PageMovedText(Shift shift)
{
    return FromAscii("the page moved by " + std::to_string(shift.dx) + "," + std::to_string(shift.dy));
}

} // namespace tessaly::pagecheck
