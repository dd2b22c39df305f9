// The screen-point parse of the click map, and the row offset of a number button. The first
// line of the input is the point text; a second line, when present, is the row distance Texcha.
#include "automation/click_map.h"
#include "base/convert.h"
#include "fuzz_check.h"
#include "support/sim_app.h"

namespace {

using namespace tessaly;

// The form a user types: digits, one comma, digits (blanks around each allowed).
bool IsTypedPoint(TextView text, std::int64_t& x, std::int64_t& y)
{
    const auto comma = text.find(u',');
    if (comma == TextView::npos)
        return false;
    const auto number = [](TextView part, std::int64_t& value) {
        const Text t = Trim(part);
        if (t.empty() || t.size() > 5)
            return false;
        value = 0;
        for (char16_t c : t) {
            if (!IsAsciiDigit(c))
                return false;
            value = value * 10 + (c - u'0');
        }
        return value <= 32767;
    };
    return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text input = fuzz::InputText(data, size);
    const auto pieces = Split(input, u"\n");
    const Text& text = pieces[0];
    const std::string shown = "point \"" + ToUtf8(text) + "\"";

    const auto point = automation::ParseScreenPoint(text);
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (IsTypedPoint(text, x, y))
        FUZZ_CHECK(point && point->x == x && point->y == y, "a typed point did not parse; " + shown);
    if (point) {
        // A point is two 16-bit numbers around a comma, and reads the same from its plain form.
        FUZZ_CHECK(Contains(text, u","), shown);
        FUZZ_CHECK(point->x >= -32768 && point->x <= 32767 && point->y >= -32768 && point->y <= 32767, shown);
        const Text plain = FormatInt(point->x) + u"," + FormatInt(point->y);
        FUZZ_CHECK(automation::ParseScreenPoint(plain) == point, shown + " plain " + ToUtf8(plain));
    }

    // A number button's point lies the row's distance below the 万位 row, or there is none.
    testing::SimApp t;
    window::Form1& f = t.form;
    f.Tww[3].setText(text);
    f.Texcha.setText(pieces.size() > 1 ? pieces[1] : Text(u"40"));
    for (const char16_t* row : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
        f.Combo1.addItem(row);
    for (int r = -1; r < 5; ++r) {
        f.Combo1.setListIndex(r);
        const auto button = automation::ResolveNumberPoint(f, 3);
        const auto distance = ToInt16(f.Texcha.text());
        if (!button)
            continue;
        FUZZ_CHECK(point && distance && r >= 0, shown + " row " + std::to_string(r));
        FUZZ_CHECK(button->x == point->x && button->y == point->y + r * *distance,
                   shown + " row " + std::to_string(r));
    }
    FUZZ_CHECK(!automation::ResolveNumberPoint(f, 10), "Tww(10) is no number button");
    return 0;
}
