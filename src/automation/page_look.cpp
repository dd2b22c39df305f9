#include "automation/page_look.h"

#include "base/convert.h"
#include "window/app.h"

#include <algorithm>
#include <cstdio>

namespace tessaly::automation {
namespace {

using pagecheck::ButtonReading;
using pagecheck::Image;
using pagecheck::Look;
using pagecheck::Point;
using pagecheck::Rect;
using pagecheck::Shift;

// The multiplier field's area for step 3: wide enough to hold the text of a field whose point is
// its middle, wherever the page aligns it.
constexpr pagecheck::ReferenceSize kFieldArea{60, 12};

// The field's reference shows the multiple the field held at calibration, and each bet types
// another: before its click the field must be there, not covered, which a share of differing
// pixels this large still tells (the text is a small part of it; an overlay or another page is
// most of it). Whether the multiple went in is step 3's look.
constexpr pagecheck::Tolerance kFieldTolerance{48, 0.35};

constexpr TextView kNoCapture = u"无法截取屏幕";
constexpr TextView kNotAsCalibrated = u"与校准时的样子不同(被遮挡、缩放、禁用或已移开)";

/// The area a point's single look is searched in: the look's own, centred on the point, grown
/// by the search margin.
Rect LookSearchRect(const pagecheck::PointLook& look)
{
    return pagecheck::SearchRect(look.at, {look.look.width() / 2, look.look.height() / 2});
}

Text LookWhat(const ButtonReading& reading, Look expected)
{
    if (reading.look == Look::Neither)
        return Text(kNotAsCalibrated);
    if (reading.look != expected)
        return reading.look == Look::Selected ? Text(u"应为未选,却显示为已选")
                                              : Text(u"应为已选,却显示为未选");
    return pagecheck::PageMovedText(reading.shift);
}

} // namespace

PageLook::PageLook(platform::ScreenCapture& screen, const pagecheck::PageReferences& references, int row,
                   LookPoints points)
    : screen_(screen), references_(references), points_(std::move(points))
{
    const auto& digits = references.digits.at(static_cast<std::size_t>(row));
    for (int d = 0; d < pagecheck::PageReferences::kDigits; ++d) {
        const pagecheck::DigitReference& ref = digits[static_cast<std::size_t>(d)];
        const std::optional<Point>& at = points_.digits[static_cast<std::size_t>(d)];
        if (!at || *at != ref.at || ref.looks.unselected.empty() || ref.looks.selected.empty())
            continue;
        buttons_.push_back({d, Look::Unselected});
        rowPoints_.push_back(*at);
        rowLooks_.push_back(ref.looks);
    }
    span_ = pagecheck::SearchSpan(rowPoints_);
    for (int r = 0; r < pagecheck::PageReferences::kRows; ++r) {
        if (r == row)
            continue;
        for (int d = 0; d < pagecheck::PageReferences::kDigits; ++d) {
            const pagecheck::DigitReference& ref =
                references.digits[static_cast<std::size_t>(r)][static_cast<std::size_t>(d)];
            const std::optional<Point>& at =
                points_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(d)];
            if (!at || *at != ref.at || ref.looks.unselected.empty() || ref.looks.selected.empty())
                continue;
            otherButtons_.emplace_back(r, d);
            otherPoints_.push_back(*at);
            otherLooks_.push_back(ref.looks);
        }
    }
    std::vector<Point> all = rowPoints_;
    all.insert(all.end(), otherPoints_.begin(), otherPoints_.end());
    pageSpan_ = pagecheck::SearchSpan(all);
}

Text DigitPointName(TextView rowName, int digit)
{
    return Text(rowName) + u" 数字" + FormatInt(digit);
}

Text PageLook::digitName(int digit) const
{
    return DigitPointName(points_.rowName, digit);
}

PageLook::Button* PageLook::button(int digit)
{
    const auto it =
        std::find_if(buttons_.begin(), buttons_.end(), [digit](const Button& b) { return b.digit == digit; });
    return it == buttons_.end() ? nullptr : &*it;
}

PageLook::RowShot PageLook::readRow()
{
    RowShot out;
    std::optional<Image> shot = screen_.capture(span_);
    if (!shot)
        return out;
    out.readings = pagecheck::ReadRow(rowLooks_, rowPoints_, *shot, span_);
    out.shot = std::move(*shot);
    return out;
}

std::optional<LookFailure> PageLook::judge(RowShot& shot, TextView step, int target) const
{
    const Text targetName = target >= 0 ? digitName(target) : points_.rowName;
    if (!shot.readings)
        return LookFailure{step, targetName, Text(kNoCapture), {}};
    const std::vector<ButtonReading>& readings = *shot.readings;
    const auto as = [&](std::size_t i) { return readings[i].look == buttons_[i].expected; };
    const auto exact = [&](std::size_t i) { return as(i) && readings[i].shift == Shift{}; };
    std::optional<std::size_t> first;
    bool looksAsExpected = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        looksAsExpected = looksAsExpected && as(i);
        if (!exact(i) && (!first || buttons_[i].digit == target))
            first = i;
    }
    if (!first)
        return std::nullopt;
    // Every button shows its look, all moved alike: the page moved.
    if (looksAsExpected) {
        if (const std::optional<Shift> shift = pagecheck::CommonShift(readings))
            return LookFailure{step, targetName, pagecheck::PageMovedText(*shift), std::move(shot.shot)};
    }
    return LookFailure{step, digitName(buttons_[*first].digit),
                       LookWhat(readings[*first], buttons_[*first].expected), std::move(shot.shot)};
}

std::optional<LookFailure> PageLook::awaitRow(TextView step, int target, int sinceClickMs, int boundMs,
                                              const Wait& wait)
{
    for (int waited = sinceClickMs;; waited += kLookPollMs) {
        RowShot shot = readRow();
        std::optional<LookFailure> failure = judge(shot, step, target);
        if (!failure || waited >= boundMs)
            return failure;
        if (!wait(kLookPollMs))
            return std::nullopt; // the hot key: the entry stops without a verdict
    }
}

std::optional<LookFailure> PageLook::beforeFirstClick()
{
    if (buttons_.empty())
        return LookFailure{kLookBeforeFirstClick, points_.rowName, u"没有参照", {}};
    for (Button& b : buttons_) {
        b.expected = Look::Unselected;
        b.clicked = false;
    }
    // One capture of every row: the bet's row is judged as before each click, the others only
    // for a selected button, which the bet button would send along with the bet.
    RowShot shot;
    std::optional<std::vector<ButtonReading>> others;
    if (std::optional<Image> capture = screen_.capture(pageSpan_)) {
        shot.readings = pagecheck::ReadRow(rowLooks_, rowPoints_, *capture, pageSpan_);
        others = pagecheck::ReadRow(otherLooks_, otherPoints_, *capture, pageSpan_);
        shot.shot = std::move(*capture);
    }
    const auto selected = [](const ButtonReading& r) { return r.look == Look::Selected; };
    std::optional<LookFailure> failure = judge(shot, kLookBeforeFirstClick, -1);
    // Selected digits that are not this entry's would go out with its bet.
    if (failure && shot.readings && std::any_of(shot.readings->begin(), shot.readings->end(), selected))
        failure->what += u",页面上已有选中的号码,请先清除";
    if (failure || !others)
        return failure;
    const auto stray = std::find_if(others->begin(), others->end(), selected);
    if (stray == others->end())
        return std::nullopt;
    const auto [row, digit] = otherButtons_[static_cast<std::size_t>(stray - others->begin())];
    return LookFailure{kLookBeforeFirstClick,
                       DigitPointName(points_.rowNames[static_cast<std::size_t>(row)], digit),
                       u"应为未选,却显示为已选,页面上已有选中的号码,请先清除", std::move(shot.shot)};
}

std::optional<LookFailure> PageLook::beforeDigit(int digit)
{
    if (button(digit) == nullptr)
        return LookFailure{kLookBeforeClick, digitName(digit), u"没有参照", {}};
    RowShot shot = readRow();
    return judge(shot, kLookBeforeClick, digit);
}

std::optional<LookFailure> PageLook::afterDigit(int digit, int sinceClickMs, const Wait& wait)
{
    Button* b = button(digit);
    b->expected = Look::Selected;
    b->clicked = true;
    return awaitRow(kLookAfterDigit, digit, sinceClickMs, kSelectedWithinMs, wait);
}

std::optional<LookFailure> PageLook::beforeClearing(int digit)
{
    RowShot shot = readRow();
    return judge(shot, kLookClearing, digit);
}

std::optional<LookFailure> PageLook::afterClearing(int digit, int sinceClickMs, const Wait& wait)
{
    button(digit)->expected = Look::Unselected;
    return awaitRow(kLookClearing, digit, sinceClickMs, kSelectedWithinMs, wait);
}

std::optional<LookFailure> PageLook::before(Target target)
{
    RowShot shot = readRow();
    if (std::optional<LookFailure> failure = judge(shot, kLookBeforeClick, -1))
        return failure;
    if (target == Target::FreePoint)
        return std::nullopt;
    const pagecheck::PointLook& look =
        target == Target::Field ? references_.multiplier : references_.betButton;
    const Text name(target == Target::Field ? kFieldName : kBetButtonName);
    std::optional<Image> capture = screen_.capture(LookSearchRect(look));
    if (!capture)
        return LookFailure{kLookBeforeClick, name, Text(kNoCapture), {}};
    const std::optional<pagecheck::Match> match = pagecheck::FindReference(
        look.look, *capture, target == Target::Field ? kFieldTolerance : pagecheck::Tolerance{});
    if (!match)
        return LookFailure{kLookBeforeClick, name, Text(kNotAsCalibrated), std::move(*capture)};
    // A moved page shows in the row; the field's text may well fit better a little aside.
    if (match->shift != Shift{} && target != Target::Field)
        return LookFailure{kLookBeforeClick, name, pagecheck::PageMovedText(match->shift),
                           std::move(*capture)};
    return std::nullopt;
}

void PageLook::fieldSelected()
{
    fieldSelected_ = screen_.capture(pagecheck::ReferenceRect(points_.field, kFieldArea)).value_or(Image());
}

std::optional<LookFailure> PageLook::afterMultiplier()
{
    std::optional<Image> typed = screen_.capture(pagecheck::ReferenceRect(points_.field, kFieldArea));
    if (!typed || fieldSelected_.empty())
        return LookFailure{kLookAfterMultiplier, Text(kFieldName), Text(kNoCapture), typed.value_or(Image())};
    if (!pagecheck::Changed(fieldSelected_, *typed))
        return LookFailure{kLookAfterMultiplier, Text(kFieldName), u"没有变化(倍数没有输入进去)",
                           std::move(*typed)};
    return std::nullopt;
}

PageLook::BetLook PageLook::afterBetButton(const Wait& wait)
{
    const bool keepsRow = references_.kind == pagecheck::PageKind::KeepsRow;
    for (int waited = 0;; waited += kLookPollMs) {
        RowShot shot = readRow();
        // Whatever kind the calibration said, a row gone back to unselected took the bet.
        const bool cleared =
            shot.readings &&
            std::all_of(shot.readings->begin(), shot.readings->end(), [](const ButtonReading& r) {
                return r.look == Look::Unselected && r.shift == Shift{};
            });
        if (cleared)
            return {pagecheck::PageSeen::Taken, std::nullopt};
        std::optional<LookFailure> failure = judge(shot, kLookAfterBetButton, -1);
        if (keepsRow && !failure && waited >= kKeptRowAfterMs)
            return {pagecheck::PageSeen::Sent, std::nullopt};
        const bool cut = waited < kTakenWithinMs && !wait(kLookPollMs);
        if (waited < kTakenWithinMs && !cut)
            continue;
        // The row still exactly the bet, unchanged, long after the bet button: refused.
        if (!failure && !cut)
            return {std::nullopt, LookFailure{kLookAfterBetButton, points_.rowName,
                                              u"所选号码仍在,页面没有接受投注", std::move(shot.shot)}};
        // Covered, moved or changed otherwise (a notice, a banner): the page may hold the bet.
        if (!failure)
            failure = LookFailure{kLookAfterBetButton, points_.rowName, u"等待被中止", std::move(shot.shot)};
        failure->what += u",看不到投注页面的回应";
        return {std::nullopt, std::move(failure), true};
    }
}

bool PageLook::adoptKeptRow(const std::vector<int>& digits)
{
    const RowShot shot = readRow();
    if (!shot.readings || buttons_.empty())
        return false;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const ButtonReading& r = (*shot.readings)[i];
        const bool ours = std::find(digits.begin(), digits.end(), buttons_[i].digit) != digits.end();
        if (r.shift != Shift{} || r.look != (ours ? Look::Selected : Look::Unselected))
            return false;
    }
    // Every digit of the bet must be one the row looks at: one without references could not be
    // seen cleared.
    for (const int d : digits) {
        if (button(d) == nullptr)
            return false;
    }
    for (Button& b : buttons_) {
        b.clicked = std::find(digits.begin(), digits.end(), b.digit) != digits.end();
        b.expected = b.clicked ? Look::Selected : Look::Unselected;
    }
    return true;
}

std::vector<int> PageLook::stillSelected()
{
    std::vector<int> digits;
    const RowShot shot = readRow();
    if (!shot.readings)
        return digits;
    for (const ButtonReading& r : *shot.readings) {
        if (r.look == Look::Neither || r.shift != Shift{})
            return digits;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].expected = (*shot.readings)[i].look;
        if (buttons_[i].clicked && buttons_[i].expected == Look::Selected)
            digits.push_back(buttons_[i].digit);
    }
    return digits;
}

bool PageLook::rowClear()
{
    const RowShot shot = readRow();
    return shot.readings &&
           std::all_of(shot.readings->begin(), shot.readings->end(), [](const ButtonReading& r) {
               return r.look == Look::Unselected && r.shift == Shift{};
           });
}

Text KeepLookPicture(window::App& app, const pagecheck::Image& shot)
{
    const Text& trace = app.deploy.traceFile;
    if (trace.empty() || shot.empty())
        return {};
    const LocalDateTime now = app.os.clock.now();
    char name[48];
    std::snprintf(name, sizeof name, "pagecheck-%04d%02d%02d-%02d%02d%02d.ppm", now.date.year, now.date.month,
                  now.date.day, now.hour, now.minute, now.second);
    const std::size_t slash = trace.find_last_of(u"/\\");
    const Text path =
        slash == Text::npos ? FromAscii(name) : app.os.files.join(trace.substr(0, slash), FromAscii(name));
    return app.os.files.replaceAtomically(path, pagecheck::EncodePpm(shot)) ? path : Text();
}

} // namespace tessaly::automation
