#include "automation/click_map.h"

#include "automation/pointer_actions.h"
#include "base/convert.h"
#include "safety/operator_stop.h"
#include "window/app.h"

namespace tessaly::automation {
namespace {

/// One coordinate of a point text: a decimal whole number, blanks around it allowed. A fraction,
/// an exponent or any other character makes it unusable, as does a value outside the 16-bit
/// range of the window's arithmetic (no screen reaches that far).
std::optional<std::int16_t> ParseCoordinate(TextView part)
{
    const Text t = Trim(part);
    TextView digits = t;
    if (!digits.empty() && (digits.front() == u'-' || digits.front() == u'+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char16_t c : digits) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
    }
    return ToInt16(t);
}

} // namespace

std::optional<window::ScreenPoint> ParseScreenPoint(TextView text)
{
    const Text t = Trim(text);
    const std::size_t comma = t.find(u',');
    if (comma == Text::npos)
        return std::nullopt;
    const auto x = ParseCoordinate(TextView(t).substr(0, comma));
    const auto y = ParseCoordinate(TextView(t).substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return window::ScreenPoint{*x, *y};
}

std::optional<window::ScreenPoint> ResolveNumberPoint(const window::Form1& form, int index)
{
    // Combo1 without a selected item (a typed text that is none of its items) has list index
    // -1. Taken literally that is the row one Texcha above the 万位 row, where the page has no
    // number button: a click there would land on whatever lies above and could place a wrong
    // bet. Without a chosen row there is no number button point, so the entry clicks no digit.
    return ResolveNumberPointInRow(form, index, form.Combo1.listIndex());
}

std::optional<window::ScreenPoint> ResolveNumberPointInRow(const window::Form1& form, int index, int row)
{
    if (index < 0 || index > 11 || index == 10)
        return std::nullopt; // Tww(10) is the free point, never a number button
    const auto point = ParseScreenPoint(form.Tww[static_cast<std::size_t>(index)].text());
    if (!point)
        return std::nullopt;
    const auto distance = ToInt16(form.Texcha.text());
    if (!distance)
        return std::nullopt;
    if (row < 0 || row > 4)
        return std::nullopt;
    const auto offset = MulInt16(static_cast<std::int16_t>(row), *distance);
    if (!offset)
        return std::nullopt;
    const auto y = AddInt16(static_cast<std::int16_t>(point->y), *offset);
    if (!y)
        return std::nullopt;
    return window::ScreenPoint{point->x, *y};
}

namespace detail {

std::optional<window::ScreenPoint> OwnClickPoint(const std::optional<window::ScreenPoint>& point)
{
    if (point && safety::InStopCorner(platform::PointerPosition{point->x, point->y}))
        return std::nullopt;
    return point;
}

void ClickAt(window::App& app, const std::optional<window::ScreenPoint>& point, int clicks)
{
    if (!point)
        return;
    app.form.cursorPos = *point;
    app.os.input.moveTo(point->x, point->y);
    for (int i = 0; i < clicks; ++i)
        app.os.input.leftClick();
    // The capture takes a point only after the user moved the pointer: a move of the program's
    // own is none, so the rest starts afresh where the program left the pointer.
    window::Form1::PointCapture& capture = app.form.pointCapture;
    capture.rest = *point;
    capture.restSinceMs = ToEpochMs(app.os.clock.now());
    capture.movedSinceTake = false;
}

} // namespace detail
} // namespace tessaly::automation
