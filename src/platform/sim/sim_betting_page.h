#pragma once
// A betting page on the sim's screen: it takes the recorded clicks and keys of the sim input at
// their virtual times, selects and clears its digit buttons as a real page does, and draws itself
// for a screen capture. Its faults (an overlay, a scrolled or zoomed page, disabled buttons, a
// refused or a slow bet) can be set now or at any virtual moment, so that a test can spoil an
// entry in its middle. What it took is its own record, the truth a booking is checked against.

#include "pagecheck/compare.h"
#include "platform/screen_capture.h"
#include "platform/sim/sim_platform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform::sim {

enum class PageFault
{
    None,
    Overlay,  ///< a notice over the rows takes their clicks
    Scroll,   ///< everything `amount` pixels higher (default 30)
    Zoom,     ///< zoomed to `amount` percent from the page's corner (default 125)
    Disabled, ///< the digit buttons greyed out and deaf to clicks
    Refuse,   ///< the bet button refuses the bet; the selection stays
    SlowBet,  ///< the bet is taken, and the rows cleared, `amount` ms after the click (default 2000)
};

/// A bet the page took or refused: the selected digits of each row (0 = 万位; 10 is the "10"
/// button) and the multiplier field's text.
struct PageBet
{
    std::array<std::vector<int>, 5> rows;
    std::string multiplier;
    std::int64_t atMs = 0;
    friend bool operator==(const PageBet&, const PageBet&) = default;
};

class SimBettingPage final : public ScreenCapture
{
public:
    /// The page's content starts at `origin` of a screen of `screen` pixels.
    SimBettingPage(SimClock& clock, const RecordingInput& input, pagecheck::Point origin = {0, 0},
                   pagecheck::Point screen = {1280, 800});

    bool available() override { return true; }
    std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) override;

    /// The fault from the current virtual time on (the input so far is taken first); an amount
    /// below 0 is the kind's default.
    void setFault(PageFault fault, int amount = -1) { setFaultAt(clock_.nowMs(), fault, amount); }
    /// The fault from `atMs` on: input recorded before that moment meets the page without it.
    void setFaultAt(std::int64_t atMs, PageFault fault, int amount = -1);
    /// The fault from just after the page's `clicks`-th click from now on, whenever that comes:
    /// a test can spoil a run at a step of it without knowing the run's pace.
    void setFaultAfterClicks(int clicks, PageFault fault, int amount = -1);

    /// Where a calibration would read the points (centres, in screen pixels, unfaulted).
    pagecheck::Point digitPoint(int row, int digit) const;
    pagecheck::Point multiplierPoint() const;
    pagecheck::Point betPoint() const;
    static constexpr int kRowPitch = 40;

    /// The bets taken (the page's record) and refused, up to the current virtual time.
    const std::vector<PageBet>& bets();
    const std::vector<PageBet>& refused();
    bool selected(int row, int digit);
    std::string multiplier();

private:
    struct Scheduled
    {
        std::int64_t atMs;
        PageFault fault;
        int amount;
    };
    /// Takes every input event, fault change and slow bet due by the current virtual time, in
    /// the order of their times.
    void catchUp();
    void click(pagecheck::Point screen, std::int64_t atMs);
    void key(int virtualKey, bool down);
    void takeBet(std::int64_t atMs);
    /// The page's content point under a screen point, with the scroll or zoom undone.
    pagecheck::Point contentAt(pagecheck::Point screen) const;
    pagecheck::Rgb pixel(pagecheck::Point content) const;

    SimClock& clock_;
    const RecordingInput& input_;
    pagecheck::Point origin_;
    pagecheck::Point screen_;
    std::size_t taken_ = 0; ///< input events already taken
    std::vector<Scheduled> faults_;
    struct AfterClicks
    {
        int clicksLeft;
        PageFault fault;
        int amount;
    };
    std::optional<AfterClicks> afterClicks_;
    PageFault fault_ = PageFault::None;
    int amount_ = 0;

    std::array<std::array<bool, 11>, 5> selected_{};
    std::string multiplier_ = "1";
    bool fieldFocused_ = false;
    bool fieldAllSelected_ = false;
    bool ctrlDown_ = false;
    std::optional<PageBet> pending_; ///< a slow bet, taken at its atMs
    std::vector<PageBet> bets_;
    std::vector<PageBet> refused_;
};

} // namespace tessaly::platform::sim
