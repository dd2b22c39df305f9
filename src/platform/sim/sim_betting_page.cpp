#include "platform/sim/sim_betting_page.h"

#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace tessaly::platform::sim {
namespace {

using pagecheck::Point;
using pagecheck::Rgb;

// The sandbox's betting page, in the page's own pixels: rows 40 px apart, buttons 34 × 30 every
// 42 px, the multiplier field and the bet button below the rows.
constexpr int kFirstRowTop = 20, kFirstButtonLeft = 90, kButtonStep = 42, kButtonWidth = 34,
              kButtonHeight = 30;
constexpr int kBelow = kFirstRowTop + 5 * SimBettingPage::kRowPitch + 16;
constexpr pagecheck::Rect kField{kFirstButtonLeft, kBelow + 2, 90, 24};
constexpr pagecheck::Rect kBet{kFirstButtonLeft + 120, kBelow - 2, 110, 34};
constexpr pagecheck::Rect kOverlay{10, kFirstRowTop - 8, kFirstButtonLeft + 11 * kButtonStep,
                                   4 * SimBettingPage::kRowPitch + 46};

constexpr Rgb kPageColour{245, 243, 238}, kFace{239, 239, 239}, kBorder{118, 118, 118}, kInk{16, 16, 16};
constexpr Rgb kSelectedFace{204, 51, 51}, kSelectedInk{255, 255, 255};
constexpr Rgb kOffFace{243, 243, 243}, kOffInk{176, 176, 176}, kOffBorder{216, 216, 216};
constexpr Rgb kOverlayColour{60, 60, 70}, kFieldFace{255, 255, 255}, kFieldSelection{51, 102, 204};

// Digits 0 .. 9 as 3 × 5 bitmaps ("#" is ink), each cell 2 × 2 pixels; "10" has a bitmap of its own.
constexpr std::array<const char*, 11> kGlyphs{"####.##.##.####", "..#..#..#..#..#", "###..#####..###",
                                              "###..####..####", "#.##.####..#..#", "####..###..####",
                                              "####..####.####", "###..#..#..#..#", "####.#####.####",
                                              "####.####..####", "#.##.##.##.##.#"};

bool Inside(pagecheck::Rect r, Point p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

/// Whether `p` lies on ink of `glyph` drawn with its top left corner at `at`.
bool OnGlyph(int glyph, Point at, Point p)
{
    const int cx = (p.x - at.x) / 2, cy = (p.y - at.y) / 2;
    if (p.x < at.x || p.y < at.y || cx > 2 || cy > 4) {
        return false;
    }
    return kGlyphs[static_cast<std::size_t>(glyph)][cy * 3 + cx] == '#';
}

pagecheck::Rect ButtonRect(int row, int digit)
{
    return {kFirstButtonLeft + digit * kButtonStep, kFirstRowTop + row * SimBettingPage::kRowPitch,
            kButtonWidth, kButtonHeight};
}

Point Centre(pagecheck::Rect r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

int DefaultAmount(PageFault fault)
{
    switch (fault) {
    case PageFault::Scroll:
        return 30;
    case PageFault::Zoom:
        return 125;
    case PageFault::SlowBet:
        return 2000;
    default:
        return 0;
    }
}

} // namespace

SimBettingPage::SimBettingPage(SimClock& clock, const RecordingInput& input, Point origin, Point screen)
    : clock_(clock), input_(input), origin_(origin), screen_(screen)
{}

void SimBettingPage::setFaultAt(std::int64_t atMs, PageFault fault, int amount)
{
    catchUp();
    faults_.push_back({atMs, fault, amount < 0 ? DefaultAmount(fault) : amount});
    std::stable_sort(faults_.begin(), faults_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.atMs < b.atMs; });
}

void SimBettingPage::setFaultAfterClicks(int clicks, PageFault fault, int amount)
{
    catchUp();
    afterClicks_ = AfterClicks{clicks, fault, amount < 0 ? DefaultAmount(fault) : amount};
}

Point SimBettingPage::digitPoint(int row, int digit) const
{
    const Point c = Centre(ButtonRect(row, digit));
    return {origin_.x + c.x, origin_.y + c.y};
}

Point SimBettingPage::multiplierPoint() const
{
    const Point c = Centre(kField);
    return {origin_.x + c.x, origin_.y + c.y};
}

Point SimBettingPage::betPoint() const
{
    const Point c = Centre(kBet);
    return {origin_.x + c.x, origin_.y + c.y};
}

const std::vector<PageBet>& SimBettingPage::bets()
{
    catchUp();
    return bets_;
}

const std::vector<PageBet>& SimBettingPage::refused()
{
    catchUp();
    return refused_;
}

bool SimBettingPage::selected(int row, int digit)
{
    catchUp();
    return selected_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(digit));
}

std::string SimBettingPage::multiplier()
{
    catchUp();
    return multiplier_;
}

void SimBettingPage::catchUp()
{
    const std::int64_t now = clock_.nowMs();
    const std::vector<InputEvent>& events = input_.events();
    for (;;) {
        // The next thing due: a fault change, a slow bet's acceptance or an input event, the
        // earliest first (a fault set at an event's moment meets that event).
        std::int64_t next = now + 1;
        int which = -1;
        if (!faults_.empty() && faults_.front().atMs <= now) {
            next = faults_.front().atMs;
            which = 0;
        }
        if (pending_ && pending_->atMs <= now && pending_->atMs < next) {
            next = pending_->atMs;
            which = 1;
        }
        if (taken_ < events.size() && events[taken_].atMs <= now && events[taken_].atMs < next) {
            which = 2;
        }
        if (which == 0) {
            fault_ = faults_.front().fault;
            amount_ = faults_.front().amount;
            faults_.erase(faults_.begin());
        } else if (which == 1) {
            takeBet(pending_->atMs);
        } else if (which == 2) {
            const InputEvent& e = events[taken_++];
            if (e.intoGrab) {
                // held by a popup or another client's grab: the page never sees it
            } else if (e.kind == InputEvent::Kind::Click) {
                click({e.x, e.y}, e.atMs);
                if (afterClicks_ && --afterClicks_->clicksLeft <= 0) {
                    fault_ = afterClicks_->fault;
                    amount_ = afterClicks_->amount;
                    afterClicks_.reset();
                }
            } else if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) {
                key(e.key, e.kind == InputEvent::Kind::KeyDown);
            }
        } else {
            return;
        }
    }
}

Point SimBettingPage::contentAt(Point screen) const
{
    const Point p{screen.x - origin_.x, screen.y - origin_.y};
    if (fault_ == PageFault::Scroll) {
        return {p.x, p.y + amount_};
    }
    if (fault_ == PageFault::Zoom && amount_ > 0) {
        const double factor = amount_ / 100.0;
        return {static_cast<int>(std::floor(p.x / factor)), static_cast<int>(std::floor(p.y / factor))};
    }
    return p;
}

void SimBettingPage::click(Point screen, std::int64_t atMs)
{
    const Point p = contentAt(screen);
    fieldFocused_ = Inside(kField, p) && !(fault_ == PageFault::Overlay && Inside(kOverlay, p));
    fieldAllSelected_ = false;
    if (fault_ == PageFault::Overlay && Inside(kOverlay, p)) {
        return;
    }
    for (int row = 0; row < 5; ++row) {
        for (int digit = 0; digit <= 10; ++digit) {
            if (Inside(ButtonRect(row, digit), p) && fault_ != PageFault::Disabled) {
                bool& on = selected_[static_cast<std::size_t>(row)][static_cast<std::size_t>(digit)];
                on = !on;
            }
        }
    }
    if (!Inside(kBet, p) || pending_) {
        return;
    }
    PageBet bet;
    for (std::size_t row = 0; row < 5; ++row) {
        for (int digit = 0; digit <= 10; ++digit) {
            if (selected_[row][static_cast<std::size_t>(digit)]) {
                bet.rows[row].push_back(digit);
            }
        }
    }
    bet.multiplier = multiplier_;
    bet.atMs = atMs;
    if (fault_ == PageFault::Refuse) {
        refused_.push_back(std::move(bet));
    } else if (fault_ == PageFault::SlowBet) {
        bet.atMs = atMs + amount_;
        pending_ = std::move(bet);
    } else {
        pending_ = std::move(bet);
        takeBet(atMs);
    }
}

void SimBettingPage::takeBet(std::int64_t atMs)
{
    pending_->atMs = atMs;
    bets_.push_back(std::move(*pending_));
    pending_.reset();
    for (auto& row : selected_) {
        row.fill(false);
    }
}

void SimBettingPage::key(int virtualKey, bool down)
{
    if (virtualKey == kVkControl) {
        ctrlDown_ = down;
        return;
    }
    if (!down || !fieldFocused_) {
        return;
    }
    if (virtualKey == kVkA && ctrlDown_) {
        fieldAllSelected_ = true;
        return;
    }
    if (virtualKey == kVkBack) {
        if (fieldAllSelected_) {
            multiplier_.clear();
        } else if (!multiplier_.empty()) {
            multiplier_.pop_back();
        }
        fieldAllSelected_ = false;
        return;
    }
    if (virtualKey >= kVk0 && virtualKey <= kVk0 + 9 && !ctrlDown_) {
        if (fieldAllSelected_) {
            multiplier_.clear();
        }
        fieldAllSelected_ = false;
        multiplier_ += static_cast<char>('0' + (virtualKey - kVk0));
    }
}

Rgb SimBettingPage::pixel(Point p) const
{
    if (fault_ == PageFault::Overlay && Inside(kOverlay, p)) {
        return kOverlayColour;
    }
    const int row = (p.y - kFirstRowTop) / kRowPitch;
    const int digit = (p.x - kFirstButtonLeft) / kButtonStep;
    if (p.y >= kFirstRowTop && p.x >= kFirstButtonLeft && row < 5 && digit <= 10 &&
        Inside(ButtonRect(row, digit), p)) {
        const pagecheck::Rect r = ButtonRect(row, digit);
        const bool off = fault_ == PageFault::Disabled;
        const bool on = selected_[static_cast<std::size_t>(row)][static_cast<std::size_t>(digit)];
        if (p.x == r.x || p.y == r.y || p.x == r.x + r.width - 1 || p.y == r.y + r.height - 1) {
            return off ? kOffBorder : kBorder;
        }
        const Point c = Centre(r);
        if (OnGlyph(digit, {c.x - 3, c.y - 5}, p)) {
            return off ? kOffInk : on ? kSelectedInk : kInk;
        }
        return off ? kOffFace : on ? kSelectedFace : kFace;
    }
    if (Inside(kField, p)) {
        if (p.x == kField.x || p.y == kField.y || p.x == kField.x + kField.width - 1 ||
            p.y == kField.y + kField.height - 1) {
            return kBorder;
        }
        // The multiplier's digits from the left, 8 px apart; a selected text on its highlight.
        for (std::size_t i = 0; i < multiplier_.size(); ++i) {
            const Point at{kField.x + 4 + static_cast<int>(i) * 8, kField.y + 7};
            if (OnGlyph(multiplier_[i] - '0', at, p)) {
                return fieldAllSelected_ ? kSelectedInk : kInk;
            }
        }
        const int textRight = kField.x + 4 + static_cast<int>(multiplier_.size()) * 8;
        if (fieldAllSelected_ && !multiplier_.empty() && p.x >= kField.x + 3 && p.x < textRight &&
            p.y >= kField.y + 5 && p.y < kField.y + 19) {
            return kFieldSelection;
        }
        return kFieldFace;
    }
    if (Inside(kBet, p)) {
        return p.x == kBet.x || p.y == kBet.y || p.x == kBet.x + kBet.width - 1 ||
                       p.y == kBet.y + kBet.height - 1
                   ? kBorder
                   : Rgb{220, 220, 220};
    }
    return kPageColour;
}

std::optional<pagecheck::Image> SimBettingPage::capture(const pagecheck::Rect& area)
{
    if (area.width < 1 || area.height < 1 || area.x < 0 || area.y < 0 || area.x + area.width > screen_.x ||
        area.y + area.height > screen_.y) {
        return std::nullopt;
    }
    catchUp();
    pagecheck::Image image(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            image.set(x, y, pixel(contentAt({area.x + x, area.y + y})));
        }
    }
    return image;
}

} // namespace tessaly::platform::sim
