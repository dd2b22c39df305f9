#pragma once
// Form1, the program's only window and its data model: every control of the window design by
// its design name, and the window state variables the subsystems share. The texts the user
// types are the configuration; the labels and rich-text boxes are the output.

#include "base/convert.h"
#include "base/text.h"
#include "drawdata/draw_document.h"
#include "pagecheck/references.h"
#include "window/controls.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::window {

/// A control array of the design, indexed from 0 (`Tww(3)` is `Tww[3]`).
template <typename T, std::size_t N> class ControlArray
{
public:
    explicit ControlArray(TextView name)
    {
        for (std::size_t i = 0; i < N; ++i)
            items_[i] = std::make_unique<T>(name, static_cast<int>(i));
    }
    T& operator[](std::size_t i) { return *items_.at(i); }
    const T& operator[](std::size_t i) const { return *items_.at(i); }
    static constexpr std::size_t size() { return N; }

    template <typename F> void forEach(F&& f)
    {
        for (auto& item : items_)
            f(*item);
    }

private:
    std::array<std::unique_ptr<T>, N> items_;
};

/// The window itself: caption and size in twips (15 twips = 1 pixel at 96 dpi).
class WindowFrame : public Control
{
public:
    using Control::Control;
    const Text& caption() const { return caption_; }
    void setCaption(TextView caption);
    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }
    void setSize(int widthTwips, int heightTwips);
    void setHeight(int heightTwips) { setSize(width_, heightTwips); }

private:
    Text caption_;
    int width_ = 0;
    int height_ = 0;
};

/// A point on the screen in pixels, origin at the top left corner.
struct ScreenPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

/// The three visible sizes of the window, in twips.
inline constexpr int kWidthOpen = 9580;
inline constexpr int kHeightOpen = 4970;
inline constexpr int kWidthClosed = 9550;
inline constexpr int kHeightClosed = 3050;
inline constexpr int kHeightHistoryExtra = 5000;

class Form1
{
public:
    Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    /// Calls `f` for every control, arrays included (for the view and for tests).
    template <typename F> void forEachControl(F&& f);

    WindowFrame window{u"Form1"};

    // --- Frames ------------------------------------------------------------------------------
    Frame Frame1{u"Frame1"}; // lottery frame: caption = the selected lottery's name
    Frame Frame2{u"Frame2"}; // "设置坐标(万位)"
    Frame Frame3{u"Frame3"}; // "选号设置"
    Frame Frame4{u"Frame4"}; // "动态位"

    // --- Configuration inputs ----------------------------------------------------------------
    TextBox Txtkey{u"Txtkey"};
    ComboBox Combo2{u"Combo2"};
    ControlArray<TextBox, 12> Tww{u"Tww"};
    TextBox Tbt{u"Tbt"};
    TextBox Tok{u"Tok"};
    TextBox Twj{u"Twj"};
    TextBox Twj1{u"Twj1"};
    TextBox Texcha{u"Texcha"};
    TextBox Txtcishu{u"Txtcishu"};
    TextBox Texshu{u"Texshu"};
    TextBox Tjiange{u"Tjiange"};
    TextBox Tnew{u"Tnew"};
    TextBox Txuanhaojiange{u"Txuanhaojiange"};
    TextBox Tbuju{u"Tbuju"};
    TextBox txtcls{u"txtcls"};
    CheckBox Check1{u"Check1"};
    CheckBox Check2{u"Check2"};
    CheckBox Check3{u"Check3"};
    CheckBox Check4{u"Check4"};
    CheckBox Check5{u"Check5"}; // 演练: the dry run, bet entries show their points instead of clicking
    ControlArray<OptionButton, 5> Option1{u"Option1"};
    TextBox Text1{u"Text1"};
    ComboBox Combo1{u"Combo1"};
    TextBox Text6{u"Text6"};
    TextBox Tjiangjin{u"Tjiangjin"};
    TextBox Tyczq{u"Tyczq"};
    TextBox Text4{u"Text4"};
    TextBox Text5{u"Text5"};
    TextBox Tbts{u"Tbts"};
    TextBox Textshang{u"Textshang"};
    TextBox Textxia{u"Textxia"};

    // --- Buttons -----------------------------------------------------------------------------
    CommandButton CmdSave{u"CmdSave"};
    CommandButton Cmdxiugai{u"Cmdxiugai"};
    CommandButton Ctj{u"Ctj"};
    CommandButton Cshuahao{u"Cshuahao"};
    CommandButton cmdtest{u"cmdtest"};
    CommandButton Cmdzidong{u"Cmdzidong"};
    CommandButton Cmdstop{u"Cmdstop"};
    CommandButton Cmdqudian{u"Cmdqudian"};   // "取点": capture the click map by pointing
    CommandButton Cmdshidian{u"Cmdshidian"}; // "试点": show the click map by moving the pointer
    CommandButton Cmddaochu{u"Cmddaochu"};   // "导出": export the ledger files of a day range
    /// "回测": the user's settings replayed over stored draws, in a window of its own. It sits
    /// under 导出 with the other tools of the coordinates frame, which every window size shows.
    CommandButton Cmdhuice{u"Cmdhuice"};

    // --- Display controls --------------------------------------------------------------------
    Label Label1{u"Label1"};                    // clock and countdown
    Label Label2{u"Label2"};                    // latest draw line
    Label Label3{u"Label3"};                    // prediction header
    Label Label4{u"Label4"};                    // "预测周期："
    Label Label5{u"Label5"};                    // "平台网址"
    Label Label6{u"Label6"};                    // "倍投："
    Label Label7{u"Label7"};                    // "0-6>>"
    Label Label8{u"Label8"};                    // "7-10>>"
    Label Label9{u"Label9"};                    // "倍数>>"
    Label Label10{u"Label10"};                  // "投注>>"
    Label Label11{u"Label11"};                  // "×"
    Label Label12{u"Label12"};                  // "注册地址"
    Label Label13{u"Label13"};                  // "外接复制>>"
    Label Label14{u"Label14"};                  // longest streaks
    Label Label15{u"Label15"};                  // "纵坐标差>"
    Label Label16{u"Label16"};                  // "▼" in Frame1
    Label Label17{u"Label17"};                  // "▲" in Frame2
    Label Label18{u"Label18"};                  // profit
    Label Label19{u"Label19"};                  // money unit
    Label Label20{u"Label20"};                  // hit rate
    Label Label21{u"Label21"};                  // "清"
    Label Label22{u"Label22"};                  // "中后停投"
    Label Label23{u"Label23"};                  // winning bets still to go
    Label Label24{u"Label24"};                  // "同步时间"
    Label Label25{u"Label25"};                  // fetch count
    Label Label26{u"Label26"};                  // "出号间隔:"
    Label Label27{u"Label27"};                  // "刷新频率(毫秒):"
    Label Label28{u"Label28"};                  // version
    Label Label29{u"Label29"};                  // tracked kill digit and rank
    Label Label30{u"Label30"};                  // "位差:"
    Label Label31{u"Label31"};                  // dynamic digit (in Frame4)
    Label Label32{u"Label32"};                  // dynamic digit (beside the panel)
    Label Label33{u"Label33"};                  // "▼" in Frame2
    Label Label34{u"Label34"};                  // "▲" in Frame3
    ControlArray<Label, 2> Label35{u"Label35"}; // the motto and its shadow
    Label Label36{u"Label36"};                  // "清屏行数:"
    Label Label37{u"Label37"};                  // "F"
    Label Label38{u"Label38"};                  // "Key值获取："
    Label Label39{u"Label39"};                  // "Cls"

    RichTextBox Text2{u"Text2"};       // records box, the log
    RichTextBox Ttj{u"Ttj"};           // draw history, newest first
    RichTextBox Rlengre{u"Rlengre"};   // digits from cold to hot
    RichTextBox Rdaxiao{u"Rdaxiao"};   // hidden: the ranking
    RichTextBox Rshutong{u"Rshutong"}; // hidden: the statistics table
    RichTextBox Rdandu{u"Rdandu"};     // hidden: the position digit string
    TextBox Tgua{u"Tgua"};             // hidden: the miss-digit trail

    ControlArray<Label, 10> Lb{u"Lb"};         // kill-number panel slots
    ControlArray<Shape, 10> Shape2{u"Shape2"}; // circles behind the slots
    Shape Shape1{u"Shape1"};                   // hit/miss light

    Timer Timer1{u"Timer1"}; // the cycle loop
    Timer Timer2{u"Timer2"}; // the status line
    Timer Timer3{u"Timer3"}; // the automatic bet trigger
    Timer Timer4{u"Timer4"}; // paces the point capture and the point test while one runs

    // --- Window state: lottery catalogue ----------------------------------------------------
    std::int16_t periodMinutes = 0;
    std::int16_t periodsPerDay = 0;
    Text feedName;
    std::int16_t countdownShiftSeconds = 0;
    Text platformPageUrl;
    Text betMark;
    Text planCopyMark;
    Text drawFetchMark;
    Text settleMark;
    Text settingsFileName;

    // --- Window state: draw data -------------------------------------------------------------
    Text accessKey;
    bool fetchFailed = false;
    /// The latest usable draw the client fetched (issue, feed, draw time, digits), whole; empty
    /// before the first. The settlement books an issue only against its own draw.
    drawdata::DrawDocument latestDraw;
    /// Its digits by position (index 0 is the first digit, 万位, 4 the last, 个位).
    const drawdata::DrawDigits latestDigits{latestDraw};
    /// Its five digits joined ("30915").
    Text latestCode() const { return drawdata::CodeOf(latestDraw); }

    // --- Window state: screen and pointer ----------------------------------------------------
    std::int16_t screenWidthPx = 0;
    std::int16_t screenHeightPx = 0;
    ScreenPoint cursorPos;
    ScreenPoint savedCursorPos;

    // --- Window state: analysis --------------------------------------------------------------
    std::int16_t statWindow = 0; // 0 = no limit
    std::array<std::int16_t, 10> digitCounts{};
    std::array<std::int16_t, 10> sortedCounts{};
    std::array<bool, 10> slotActive{};
    std::array<Rgb, 10> slotColours{};
    Text selfSelectSet;
    Text refreshedSet;
    std::int16_t killedCount = 0;
    Text killRank;
    Text dynamicDigit;

    // --- Window state: stake and ledger ------------------------------------------------------
    Text stakeSequenceText;
    std::vector<Text> stakeSequence;
    std::int16_t stakeSum = 0;
    std::int16_t stakeMultiple = 0;
    std::int16_t unitDivisor = 0;
    std::int16_t hitTotal = 0;
    std::int16_t missTotal = 0;
    std::int16_t hitStreak = 0;
    std::int16_t missStreak = 0;
    std::int16_t winCount = 0;
    Decimal profit; // exact: every amount is a whole multiple of 0.0001 yuan

    // --- Window state: cycle and run control -------------------------------------------------
    std::int16_t fetchCount = 0;
    std::int16_t betDigitCount = 0;
    std::int16_t winCountAtStart = 0;
    /// The period (lottery feed and latest drawn issue) each action of the cycle loop and the
    /// bet trigger last ran in: no action runs twice in one period.
    std::array<Text, 10> cycleActionPeriods;
    /// The draws waiting for their settlement, oldest first: the issue (and feed) each is on,
    /// whether automatic mode skipped its bet, and when its settlement fell due.
    /// A bet as the page got it: the settlement of its issue books these terms, whatever the
    /// boxes hold by then (a plan copied since, another row, a new multiplier or unit).
    struct ClickedBet
    {
        Text digits;      // the digits clicked, in order, in the form of Text1 (trimmed)
        int position = 0; // the row: 0 is 万位, 4 is 个位
        Text row;         // the row's name in the record line ("万")
        Text stake;       // Text4 at the bet
        Text unit;        // Text5 at the bet
        std::int16_t digitCount = 0;
        std::int16_t unitDivisor = 0; // the money unit at the bet
        Text unitCaption;             // its label ("元：")
        bool dry = false;
        /// The time of its journal line: with the lottery and the issue, which bet it is.
        Text journalTime;
        /// What the entry saw of the page at the bet button.
        pagecheck::PageSeen page = pagecheck::PageSeen::Unchecked;
    };
    struct OpenSettlement
    {
        Text feed;
        Text issue;
        bool betSkipped = false;
        /// When the settlement falls due (its draw's settleMark); a bet opens its settlement
        /// before that, and no tick books it earlier.
        std::int64_t dueAtMs = 0;
        bool failureShown = false;
        /// Another lottery's document that did not come is asked for again from this moment:
        /// every tick would hold the thread as long as each slow answer takes.
        std::int64_t nextAskMs = 0;
        /// Its draw stayed unavailable through the wait: it holds neither the window's draws nor
        /// the stage, and its bets book money, record line and ledger row when the draw comes.
        bool givenUp = false;
        /// The bets entered on the issue, in their order: none for a draw without a bet, two
        /// when the user entered one by hand beside the automatic one. The draw counts once.
        std::vector<ClickedBet> bets;
    };
    std::vector<OpenSettlement> openSettlements;
    /// The newest draw booked: no issue is settled twice, nor one older than it on its feed.
    std::optional<drawdata::IssueKey> lastSettled;
    /// A settled line that could not be written to the journal: the bet's draw, its journal
    /// time, and whether its ledger row was written.
    struct UnwrittenSettled
    {
        drawdata::IssueKey draw;
        Text betTime;
        bool rowWritten = false;
    };
    /// Each settled line that could not be written, in their order: tried again at the next ticks.
    std::vector<UnwrittenSettled> unwrittenSettled;
    /// True while a settlement books: a handler run nested at its pump settles nothing.
    bool settling = false;
    /// True while the settlement that books is one that stayed open past its mark (its failure
    /// line was written, or it books at a later tick): its ledger row says so.
    bool bookingLate = false;
    /// The draw of each bet automatic mode skipped (a settlement was open, the thread was held
    /// across betMark, or a box was open at it); the settlement of that issue books no money and
    /// takes it off the list.
    std::vector<drawdata::IssueKey> skippedBets;
    /// A bet entered by hand in this run: its draw, and whether it was a dry one.
    struct BetByHand
    {
        drawdata::IssueKey draw;
        bool dry = false;
        friend bool operator==(const BetByHand&, const BetByHand&) = default;
    };
    /// The bets entered by hand in this run: the journal's lines of an issue that the automatic
    /// bet does not take for its own.
    std::vector<BetByHand> betsByHand;
    /// Each draw for which automatic mode was stopped because it stayed unavailable: a run
    /// started again by hand is not stopped for it twice.
    std::vector<drawdata::IssueKey> pendingStopIssues;
    /// The clock reading (epoch ms) at the previous tick of Timer3; -1 before the first tick.
    std::int64_t previousBetTickMs = -1;
    /// The clock reading (epoch ms) at the previous tick of Timer1; -1 before the first tick.
    std::int64_t previousCycleTickMs = -1;

    // --- Window state: bet placement ---------------------------------------------------------
    bool betPlaced = false;
    /// True while EnterBet runs: the pointer belongs to the entry, and every other operation
    /// that would move it (a nested entry included) does nothing meanwhile.
    bool betEntryRunning = false;
    /// The pointer is not the program's to move: an entry, a point capture or a point test
    /// holds it, and a click of the program's own (plan copy, plan front, manual entry) would
    /// be taken as the user's point or move it off the shown one.
    [[nodiscard]] bool pointerTaken() const { return betEntryRunning || pointCapture.running(); }

    // --- Window state: operator safety ------------------------------------------------------
    /// The issue of the bet entered last (from the bet journal after a restart); empty before.
    Text betIssue;
    /// The bet entered last was a dry one: its record line says so.
    bool betDry = false;
    /// A bet put back from the bet journal at start-up and not yet settled: the page holds it
    /// on its own issue, at its own position. Its settlement books it and clears betPlaced; no
    /// other draw books money for it.
    struct RestoredBet
    {
        Text issue;
        int position = 0;
    };
    std::optional<RestoredBet> restoredBet;
    /// An entry was stopped after a click reached the page: the page may hold part of a bet
    /// until the user confirms that it was cleared.
    bool pagePartlyEntered = false;
    /// The calibration's references of the window's lottery's page, loaded with its settings;
    /// none until 试点 or the point capture took them.
    std::optional<pagecheck::PageReferences> pageReferences;
    /// The user chose at 自动 to bet without references: every bet is entered unchecked, and
    /// the window and each record line say so.
    bool betUnchecked = false;
    /// The references files found damaged, each told to the user once per run.
    std::vector<Text> damagedReferencesTold;
    /// The user has been told that the settings hold no record of the betting window (told once).
    bool windowGuardUnsetTold = false;
    // --- Window state: point capture and point test ---------------------------------------
    struct PointCapture
    {
        int step = -1;              // the point being captured; -1 while no capture runs
        std::vector<Text> oldTexts; // the boxes before the capture, put back by Esc
        /// The page references held when the capture began, put back with the texts by Esc:
        /// each step's Change drops its point's references, which Esc's restore cannot rebuild.
        std::optional<pagecheck::PageReferences> oldReferences;
        ScreenPoint rest; // where the pointer last came to rest
        std::int64_t restSinceMs = 0;
        bool movedSinceTake = false; // a point is taken by resting only after the pointer moved
        int testStep = -1;           // the point the point test shows; -1 while none runs
        ScreenPoint pointerBeforeTest;
        bool takeKeyHeld = false;   // F8 was grabbed for this capture
        bool cancelKeyHeld = false; // Esc was grabbed for this capture
        /// A capture or a point test runs: the pointer is the user's (or the test's), and the
        /// program's own clicks (plan copy, plan front, manual entry) wait until it ends.
        [[nodiscard]] bool running() const { return step >= 0 || testStep >= 0; }
    } pointCapture;

    // --- Window state: settings --------------------------------------------------------------
    /// The user has been told that the keyring is unavailable (told once per run).
    bool keyStoreWarned = false;
    /// The user has been told that a key store was not yet confirmed (told once per run).
    bool keyPendingWarned = false;
    /// The keyring gave no answer at start-up: the stored key is unknown (not empty), and a save
    /// leaves it alone until the user types a key.
    bool storedKeyUnread = false;

    // --- Window state: chrome ----------------------------------------------------------------
    bool msgBoxHookArmed = false;
    bool handCursorLoaded = false;

    /// True while automatic mode runs: the start button is disabled exactly then.
    bool automaticMode() const { return !Cmdzidong.enabled(); }
};

template <typename F> void Form1::forEachControl(F&& f)
{
    f(window);
    for (Control* c : std::initializer_list<Control*>{
             &Frame1,     &Frame2,    &Frame3,  &Frame4,   &Txtkey,   &Combo2,    &Tbt,       &Tok,
             &Twj,        &Twj1,      &Texcha,  &Txtcishu, &Texshu,   &Tjiange,   &Tnew,      &Txuanhaojiange,
             &Tbuju,      &txtcls,    &Check1,  &Check2,   &Check3,   &Check4,    &Text1,     &Combo1,
             &Text6,      &Tjiangjin, &Tyczq,   &Text4,    &Text5,    &Tbts,      &Textshang, &Textxia,
             &CmdSave,    &Cmdxiugai, &Ctj,     &Cshuahao, &cmdtest,  &Cmdzidong, &Cmdstop,   &Cmdqudian,
             &Cmdshidian, &Cmddaochu, &Label1,  &Label2,   &Label3,   &Label4,    &Label5,    &Label6,
             &Label7,     &Label8,    &Label9,  &Label10,  &Label11,  &Label12,   &Label13,   &Label14,
             &Label15,    &Label16,   &Label17, &Label18,  &Label19,  &Label20,   &Label21,   &Label22,
             &Label23,    &Label24,   &Label25, &Label26,  &Label27,  &Label28,   &Label29,   &Label30,
             &Label31,    &Label32,   &Label33, &Label34,  &Label36,  &Label37,   &Label38,   &Label39,
             &Text2,      &Ttj,       &Rlengre, &Rdaxiao,  &Rshutong, &Rdandu,    &Tgua,      &Shape1,
             &Timer1,     &Timer2,    &Timer3,  &Timer4})
        f(*c);
    f(Check5);   // the dry run's box (演练), after the designed controls
    f(Cmdhuice); // the backtest's button (回测)
    Tww.forEach(f);
    Option1.forEach(f);
    Label35.forEach(f);
    Lb.forEach(f);
    Shape2.forEach(f);
}

} // namespace tessaly::window
