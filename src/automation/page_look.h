#pragma once
// The bet entry's look at the betting page around each of its clicks, against the references
// the calibration took: before the first click every digit button of the row is unselected where
// it was calibrated; before every click the row is as the entry left it and the point looks as
// calibrated; after a digit click that button alone turns selected; after the multiple is typed
// the field shows something else than Ctrl+A left; after the bet button the row clears (or, on a
// page that keeps its row, still shows exactly the bet). A moved page is never chased: the clicks
// would land off, so a shift stops the entry.
//
// One capture of the row serves each look at it (SearchSpan, ReadRow).

#include "base/text.h"
#include "pagecheck/references.h"
#include "platform/screen_capture.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::automation {

/// The steps of the look, as the stop line of a failed one names them.
inline constexpr TextView kLookBeforeFirstClick = u"第1步(第一次点击前)";
inline constexpr TextView kLookBeforeClick = u"点击前";
inline constexpr TextView kLookAfterDigit = u"第2步(点击号码后)";
inline constexpr TextView kLookAfterMultiplier = u"第3步(输入倍数后)";
inline constexpr TextView kLookAfterBetButton = u"第4步(点击投注后)";
inline constexpr TextView kLookClearing = u"清除本次已选号码时";

/// A digit click shows its button selected within this time, or the look fails.
inline constexpr int kSelectedWithinMs = 1000;
/// The row clears within this time after the bet button (a slow page takes a bet 2 s late, a
/// loaded one later still): only a row that still shows exactly the bet this long after it was
/// refused.
inline constexpr int kTakenWithinMs = 9000;
/// A page that keeps its row shows the bet this long after the bet button before it counts as sent.
inline constexpr int kKeptRowAfterMs = 1000;
/// How often a look that waits for the page captures again.
inline constexpr int kLookPollMs = 50;

/// The names of the points in the stop lines.
inline constexpr TextView kFieldName = u"倍率输入框";
inline constexpr TextView kBetButtonName = u"一键投注按钮";
/// A digit button of a row by its row's name: "万位 数字3".
[[nodiscard]] Text DigitPointName(TextView rowName, int digit);

/// A look that failed: its step, the point by the window's name for it, what it saw, and the
/// capture it saw it in (empty when the screen could not be captured).
struct LookFailure
{
    TextView step;
    Text point;
    Text what;
    pagecheck::Image shot;
};

/// The points of one entry, as the click map resolves them now.
struct LookPoints
{
    /// The digit buttons 0 .. 9 of the bet's row; none for a digit without a point.
    std::array<std::optional<pagecheck::Point>, 10> digits;
    pagecheck::Point field;
    pagecheck::Point betButton;
    /// The row's name in the window ("万位").
    Text rowName;
    /// The digit buttons 0 .. 9 of every row, for step 1's look at the whole page: a button left
    /// selected in another row would go out with the bet.
    std::array<std::array<std::optional<pagecheck::Point>, 10>, pagecheck::PageReferences::kRows> rows;
    /// The rows' names, for the stop line of a button selected in another row.
    std::array<Text, pagecheck::PageReferences::kRows> rowNames;
};

class PageLook
{
public:
    /// A wait of the entry; false when the hot key cut it short, and the look then ends without
    /// a verdict (the caller sees the stop).
    using Wait = std::function<bool(int ms)>;
    enum class Target
    {
        FreePoint,
        Field,
        BetButton,
    };
    /// The look of the bet button's answer.
    struct BetLook
    {
        /// Taken or Sent; none when the page did not show the bet taken.
        std::optional<pagecheck::PageSeen> seen;
        std::optional<LookFailure> failure;
        /// With a failure: the row showed neither the bet nor a clean row (covered, moved, changed
        /// otherwise), so whether the page took the bet could not be seen.
        bool unknown = false;
    };

    /// The row's buttons checked are those whose references were taken at their point now.
    PageLook(platform::ScreenCapture& screen, const pagecheck::PageReferences& references, int row,
             LookPoints points);

    /// Step 1: every button of the row unselected where it was calibrated, and no button of
    /// another row selected, by one capture of the span of all rows; from here on the row is
    /// expected so.
    [[nodiscard]] std::optional<LookFailure> beforeFirstClick();
    /// Before the click of `digit`: the row as the entry left it, that button unselected.
    [[nodiscard]] std::optional<LookFailure> beforeDigit(int digit);
    /// Step 2, `sinceClickMs` after the click: that button selected (waiting for it up to
    /// kSelectedWithinMs after the click), the others as they were.
    [[nodiscard]] std::optional<LookFailure> afterDigit(int digit, int sinceClickMs, const Wait& wait);
    /// Before the click at another point: the row as the entry left it, and that point's look
    /// (the free point has none of its own).
    [[nodiscard]] std::optional<LookFailure> before(Target target);
    /// The field as Ctrl+A left it, and step 3: its look changed once the multiple is typed.
    void fieldSelected();
    [[nodiscard]] std::optional<LookFailure> afterMultiplier();
    /// Step 4: the row cleared (Taken); on a page that keeps its row, the row still exactly the
    /// bet (Sent). A row still exactly the bet after kTakenWithinMs on a page that clears its row
    /// is a refusal; anything else then is an answer not seen (`unknown`). A wait cut short by the
    /// hot key ends the look unknown as well.
    [[nodiscard]] BetLook afterBetButton(const Wait& wait);
    /// On a page that keeps its row: true when the row shows exactly `digits` selected, unmoved,
    /// the rest unselected; those digits are then this entry's to click off (stillSelected).
    [[nodiscard]] bool adoptKeptRow(const std::vector<int>& digits);

    /// The digits this entry clicked that still show selected, by a fresh capture of the row:
    /// those it may click again to clear the page. From here on the row is expected as this
    /// capture shows it; none when it shows a button not as calibrated or moved (no click is
    /// safe then).
    [[nodiscard]] std::vector<int> stillSelected();
    /// The check before and after clicking such a digit again.
    [[nodiscard]] std::optional<LookFailure> beforeClearing(int digit);
    [[nodiscard]] std::optional<LookFailure> afterClearing(int digit, int sinceClickMs, const Wait& wait);
    /// Every button of the row unselected where it was calibrated, by a fresh capture.
    [[nodiscard]] bool rowClear();

    /// "万位 数字3".
    [[nodiscard]] Text digitName(int digit) const;

private:
    struct Button
    {
        int digit = 0;
        pagecheck::Look expected = pagecheck::Look::Unselected;
        bool clicked = false; ///< this entry clicked it
    };
    struct RowShot
    {
        std::optional<std::vector<pagecheck::ButtonReading>> readings;
        pagecheck::Image shot;
    };

    RowShot readRow();
    /// What differs from what the entry expects in `shot`; none when the row is as expected.
    /// The first button named is `target` when it differs.
    [[nodiscard]] std::optional<LookFailure> judge(RowShot& shot, TextView step, int target) const;
    /// The row as expected, captured again every kLookPollMs until `boundMs` after the click.
    [[nodiscard]] std::optional<LookFailure> awaitRow(TextView step, int target, int sinceClickMs,
                                                      int boundMs, const Wait& wait);
    Button* button(int digit);

    platform::ScreenCapture& screen_;
    const pagecheck::PageReferences& references_;
    LookPoints points_;
    std::vector<Button> buttons_;
    std::vector<pagecheck::Point> rowPoints_;
    std::vector<pagecheck::ButtonReferences> rowLooks_;
    pagecheck::Rect span_;
    /// The buttons of the other rows whose references were taken at their point now.
    std::vector<std::pair<int, int>> otherButtons_; ///< row, digit
    std::vector<pagecheck::Point> otherPoints_;
    std::vector<pagecheck::ButtonReferences> otherLooks_;
    pagecheck::Rect pageSpan_;
    pagecheck::Image fieldSelected_;
};

/// Keeps the capture of a failed look as a PPM picture in the trace file's folder, named by the
/// clock ("pagecheck-20240315-123435.ppm"); the file's path, or empty when there is no trace
/// (zephrin.ini names no traceFile), no capture, or it could not be written.
[[nodiscard]] Text KeepLookPicture(window::App& app, const pagecheck::Image& shot);

} // namespace tessaly::automation
