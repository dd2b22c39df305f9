#pragma once
// Entering one bet into the betting page by clicks and key strokes at the calibrated points.
//
// Everything runs on the window's thread and blocks it: the waits are plain sleeps that let no
// event run. One entry owns the pointer from start to end; while it runs, every other operation
// of this subsystem that would move the pointer does nothing (see Form1::betEntryRunning).

#include "base/text.h"
#include "safety/bet_journal.h"
#include "settlement/settlement.h"
#include "window/form1.h"

#include <functional>
#include <optional>

namespace tessaly::window {
struct App;
}

namespace tessaly::automation {

void ClickNumberButton(window::App& app, int index);
/// Makes the main window topmost and clicks once at the free point Tww(10).
void ClickAnyPoint(window::App& app);
void ClickBetButton(window::App& app);
void ClickByCode(window::App& app, char16_t code);
/// How an entry ended: `stopReason` is set when a safety rule stopped it (the hot key, the
/// fail-safe corner, another window under the bet button, a journal that cannot be written);
/// the caller then stops automatic mode with that reason.
/// The stop of an entry whose multiple (Text4 × Text5) is no whole number to type.
using settlement::kNoMultipleReason;
/// How long after its start an entry judges the bet's admission (after its first two waits):
/// a refused bet's stop line carries that moment.
inline constexpr int kAdmissionAfterMs = 1500;
/// The stop of an entry whose bet text names no digit it could click on a number button 0-9.
using settlement::kNoDigitReason;
/// The stop of an entry whose bet text holds "11", which clicks number point 11: the page would
/// take that button into the bet as a number no draw has, and its cost could not be booked.
inline constexpr TextView kPointElevenReason =
    u" 下注数字中有11(会点击号码点11,不是0-9的号码),未投注,已停止自动投注 ";
/// The stop of an entry whose multiplier field (Tbt) or bet button (Tok) has no point: the
/// multiple would be typed elsewhere, or the bet never sent, while the digits stay selected.
inline constexpr TextView kNoFieldPointReason = u" 倍数框的点未设置或在屏幕左上角,未投注,已停止自动投注 ";
/// An entry that would look at the page finds references that no longer fit the points (a point
/// box changed, a lottery switched, a row without them since the start): it enters nothing.
inline constexpr TextView kReferencesStaleReason =
    u" 投注页面的参照与现在的坐标点不符(坐标点、位置或彩种已改变),未投注,已停止自动投注,请重新试点 ";
inline constexpr TextView kNoBetButtonPointReason =
    u" 投注按钮的点未设置或在屏幕左上角,未投注,已停止自动投注 ";
inline constexpr TextView kPartlyEnteredNote =
    u"投注页面上可能留有本次未完成投注的部分号码,请先在页面上清除 ";
inline constexpr TextView kPageClearedPrompt =
    u"上次投注被中途停止,投注页面上可能留有部分已选号码。请先在投注页面上清除,再点击确定。";

/// The stop line of a failed look at the page: this, the step, the point and what was seen, the
/// picture kept of it, then one of the two ends: before the bet button, or after it.
inline constexpr TextView kLookFailedLead = u" 投注页面核对未通过:";
inline constexpr TextView kLookNotEnteredEnd = u";未投注,已停止自动投注 ";
inline constexpr TextView kLookNotTakenEnd = u";页面没有显示接受投注,不记账,已停止自动投注 ";
/// The end of the stop line of a bet whose answer the page did not let be seen.
inline constexpr TextView kAnswerNotSeenEnd = u";看不到投注页面是否收下了这注,暂不记账,已停止自动投注 ";

struct EntryEnd
{
    bool betEntered = false;
    Text stopReason;
    /// The bet as the page got it, once the bet button was clicked; its settlement books it.
    std::optional<window::Form1::ClickedBet> bet;
    /// A bet whose bet button was clicked but whose answer the page did not show: its journal
    /// line, without a page mark, for the user to answer whether the page took it.
    std::optional<safety::JournalEntry> unanswered;
};

/// The whole bet entry for `issue` (the issue being bet, kept in the bet journal); sets
/// betPlaced when it clicked the bet button. With Check5 (演练) ticked it goes through every
/// step and wait but shows each point by a marker instead of moving the pointer or pressing keys.
EntryEnd EnterBet(window::App& app, TextView issue = {});
/// The same, with the issue taken by `issueNow` just before the journal line is written and the
/// bet button clicked: the issue the page books the bet on.
EntryEnd EnterBet(window::App& app, const std::function<Text()>& issueNow);

/// The click codes of a bet text: trimmed, every "10" made "A", then every "11" made "B",
/// then the blanks removed ("0 10" gives "0A", "110" gives "1A", "11" gives "B").
[[nodiscard]] Text BetCodes(TextView betText);
/// The digits 0-9 an entry clicks for the bet text, in order: each digit code at its first place
/// only, since the page toggles a digit at each click ("1 1 3" and "3 1 3 1" click 1 and 3, in
/// their order; "0 10" clicks 0 and the free point, "113" number point 11 and 3).
[[nodiscard]] Text DigitsToClick(TextView betText);
/// The bet as clicked in the bet text's own form: the trimmed text when its digits are just
/// `clicked`, in order; otherwise `clicked` written with the text's separator ("1 1 3" with "13"
/// gives "1 3", "113" with "3" gives "3").
[[nodiscard]] Text ClickedBetText(TextView betText, TextView clicked);
/// The multiplier typed into the field: the exact product of Text4 and Text5 as plain digits;
/// empty when either box is empty or not a number, or the product is no whole number >= 0.
[[nodiscard]] Text MultiplierDigits(TextView text4, TextView text5);

void WireAutomation(window::App& app);

} // namespace tessaly::automation
