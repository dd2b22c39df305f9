#include "automation/bet_entry.h"

#include "automation/click_map.h"
#include "automation/page_look.h"
#include "automation/page_references.h"
#include "automation/plan_copy.h"
#include "automation/pointer_actions.h"
#include "base/convert.h"
#include "platform/input.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "safety/popup_guard.h"
#include "safety/window_guard.h"
#include "window/app.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessaly::automation {
namespace {

using platform::kVk0;
using platform::kVkA;
using platform::kVkBack;
using platform::kVkControl;

// The waits of the entry, in milliseconds: they give the page time to react to each step.
constexpr int kSettleBeforeMs = 1000;
constexpr int kAfterCodesMs = 500;
static_assert(kSettleBeforeMs + kAfterCodesMs == kAdmissionAfterMs);
constexpr int kPerCodeMs = 300;
constexpr int kPerKeyStepMs = 100;
constexpr int kBeforeBetButtonMs = 1000;
// A dry run shows the bet button's mark this long before it takes it off.
constexpr int kDryLastMarkMs = 300;

// The steps themselves. The public operations below add only the rule that nothing moves the
// pointer while an entry runs; the entry calls these directly.

void NumberButton(window::App& app, int index)
{
    detail::ClickAt(app, ResolveNumberPoint(app.form, index));
}

void AnyPoint(window::App& app)
{
    app.os.windowing.makeTopmost();
    detail::ClickAt(app, detail::OwnClickPoint(ParseScreenPoint(app.form.Tww[10].text())));
}

void BetButton(window::App& app)
{
    detail::ClickAt(app, ParseScreenPoint(app.form.Tok.text()));
}

void ByCode(window::App& app, char16_t code)
{
    if (code >= u'0' && code <= u'9')
        NumberButton(app, code - u'0');
    else if (code == u'A')
        AnyPoint(app);
    else if (code == u'B')
        NumberButton(app, 11);
}

/// Marks the entry as running for its whole length, however it ends.
class EntryScope
{
public:
    explicit EntryScope(window::Form1& form) : form_(form) { form_.betEntryRunning = true; }
    ~EntryScope() { form_.betEntryRunning = false; }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

private:
    window::Form1& form_;
};

/// The steps of one entry under the safety rules: before every click or key the emergency stop
/// is asked, every wait can be cut short by the hot key, and in a dry run a click becomes a
/// numbered mark at its point and a key nothing. Once stopped, no further step acts.
class SafeSteps
{
public:
    SafeSteps(window::App& app, bool dry) : app_(app), dry_(dry) {}
    ~SafeSteps()
    {
        if (dry_)
            app_.os.marker.hide();
    }
    SafeSteps(const SafeSteps&) = delete;
    SafeSteps& operator=(const SafeSteps&) = delete;

    bool stopped() const { return !reason_.empty(); }
    const Text& reason() const { return reason_; }
    void stop(Text reason) { reason_ = std::move(reason); }

    /// May the next click or key go ahead?
    bool mayAct()
    {
        if (!stopped())
            reason_ = safety::StopBeforeStep(app_);
        if (!stopped())
            reason_ = safety::PopupOrGrabBeforeStep(app_);
        return !stopped();
    }
    void click(const std::optional<window::ScreenPoint>& point)
    {
        if (!mayAct() || !point)
            return;
        ++step_;
        if (!dry_) {
            touched_ = true;
            detail::ClickAt(app_, point);
            return;
        }
        app_.form.cursorPos = *point;
        app_.os.marker.show(point->x, point->y, step_);
    }
    /// True once a click or key of this entry reached the page.
    bool touched() const { return touched_; }
    /// The bet button once its journal line is on the disk: no stop check, since a stop now
    /// would leave the journal holding a bet the page never got.
    void clickCommitted(const std::optional<window::ScreenPoint>& point)
    {
        if (!point)
            return;
        ++step_;
        if (!dry_) {
            detail::ClickAt(app_, point);
            return;
        }
        app_.form.cursorPos = *point;
        app_.os.marker.show(point->x, point->y, step_);
    }
    void key(int virtualKey, bool down)
    {
        if (!mayAct() || dry_)
            return;
        touched_ = true;
        if (down)
            app_.os.input.keyDown(virtualKey);
        else
            app_.os.input.keyUp(virtualKey);
    }
    void press(int virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
    }
    bool wait(int ms)
    {
        if (!stopped())
            reason_ = safety::EntryWait(app_, ms);
        return !stopped();
    }
    bool dry() const { return dry_; }

private:
    window::App& app_;
    bool dry_;
    int step_ = 0;
    bool touched_ = false;
    Text reason_;
};

/// The bet's row by its name ("万位"), as the stop lines name its buttons: from the row's index,
/// not from the text Combo1 shows. An entry runs only with a row of 0 .. 4 selected.
Text RowName(const window::Form1& f)
{
    const int row = std::clamp(f.Combo1.listIndex(), 0, pagecheck::PageReferences::kRows - 1);
    return Text(kPageRowNames[static_cast<std::size_t>(row)]);
}

/// Before every click: the window guard at its point, so that a window laid over the page
/// mid-entry stops the entry at that click. False when the click must not go; the stop is then
/// the steps' reason.
bool MayClick(window::App& app, SafeSteps& steps, const std::optional<window::ScreenPoint>& point,
              TextView pointName)
{
    if (!steps.mayAct())
        return false;
    if (Text reason = safety::CheckWindowGuard(app, point, pointName); !reason.empty()) {
        steps.stop(std::move(reason));
        return false;
    }
    return true;
}

/// An entry that would check the page and cannot: the references held no longer fit the points,
/// or automatic mode, started checked, finds none at all. Only a run the user chose to bet
/// unchecked, a screen that cannot capture, or a manual entry before any 试点 goes unchecked.
bool ReferencesNoLongerFit(window::App& app, bool dry)
{
    const window::Form1& f = app.form;
    if (dry || f.betUnchecked || !app.os.screen.available() || PageReferencesUsable(f))
        return false;
    return f.pageReferences.has_value() || f.automaticMode();
}

/// The look of the page for an entry that checks it: not a dry run, not one the user chose to
/// enter unchecked, on a screen that can capture, with references taken at every point the
/// entry uses. None otherwise: the bet is entered unchecked.
std::optional<PageLook> LookFor(window::App& app, bool dry)
{
    window::Form1& f = app.form;
    if (dry || f.betUnchecked || !app.os.screen.available() || !PageReferencesUsable(f))
        return std::nullopt;
    const auto asPoint = [](const window::ScreenPoint& p) { return pagecheck::Point{p.x, p.y}; };
    LookPoints points;
    for (int d = 0; d < 10; ++d) {
        if (const auto p = detail::OwnClickPoint(ResolveNumberPoint(f, d)))
            points.digits[static_cast<std::size_t>(d)] = asPoint(*p);
    }
    points.field = asPoint(ParseScreenPoint(f.Tbt.text()).value_or(window::ScreenPoint{}));
    points.betButton = asPoint(ParseScreenPoint(f.Tok.text()).value_or(window::ScreenPoint{}));
    points.rowName = RowName(f);
    for (int r = 0; r < pagecheck::PageReferences::kRows; ++r) {
        const auto row = static_cast<std::size_t>(r);
        points.rowNames[row] = Text(kPageRowNames[row]);
        for (int d = 0; d < 10; ++d) {
            if (const auto p = detail::OwnClickPoint(ResolveNumberPointInRow(f, d, r)))
                points.rows[row][static_cast<std::size_t>(d)] = asPoint(*p);
        }
    }
    return std::optional<PageLook>(std::in_place, app.os.screen, *f.pageReferences, f.Combo1.listIndex(),
                                   std::move(points));
}

/// Clicks the code; a digit only at its first place in the bet (`clicked` keeps the digits done):
/// the page toggles a digit at each click, and a second click would take it off again. Before
/// the click the guard and, when the entry looks, the page at that point; `digitClicked` is the
/// digit clicked, or -1.
std::optional<LookFailure> SafeByCode(window::App& app, SafeSteps& steps, PageLook* look, char16_t code,
                                      std::array<bool, 10>& clicked, int& digitClicked)
{
    digitClicked = -1;
    if (code >= u'0' && code <= u'9') {
        const int digit = code - u'0';
        if (clicked[static_cast<std::size_t>(digit)])
            return std::nullopt;
        clicked[static_cast<std::size_t>(digit)] = true;
        // A point in the fail-safe corner is none: a click there would stop the entry midway.
        const auto point = detail::OwnClickPoint(ResolveNumberPoint(app.form, digit));
        if (!point || !MayClick(app, steps, point, DigitPointName(RowName(app.form), digit)))
            return std::nullopt;
        if (look != nullptr) {
            if (std::optional<LookFailure> failure = look->beforeDigit(digit))
                return failure;
        }
        steps.click(point);
        digitClicked = digit;
    } else if (code == u'A') {
        if (steps.mayAct())
            app.os.windowing.makeTopmost();
        const auto point = detail::OwnClickPoint(ParseScreenPoint(app.form.Tww[10].text()));
        if (!point || !MayClick(app, steps, point, u"任意点"))
            return std::nullopt;
        if (look != nullptr) {
            if (std::optional<LookFailure> failure = look->before(PageLook::Target::FreePoint))
                return failure;
        }
        steps.click(point);
    } else if (code == u'B') {
        const auto point = ResolveNumberPoint(app.form, 11);
        if (MayClick(app, steps, point, u"号码点11"))
            steps.click(point);
    }
    return std::nullopt;
}

/// After a failed look: clicks again the digits this entry selected that still show selected,
/// each click looked at before and after, as every click of the entry. True when the row shows
/// no digit selected at the end.
bool ClearOwnDigits(window::App& app, SafeSteps& steps, PageLook& look)
{
    const PageLook::Wait wait = [&steps](int ms) { return steps.wait(ms); };
    for (const int digit : look.stillSelected()) {
        const auto point = detail::OwnClickPoint(ResolveNumberPoint(app.form, digit));
        if (!MayClick(app, steps, point, DigitPointName(RowName(app.form), digit)) ||
            look.beforeClearing(digit))
            return false;
        steps.click(point);
        if (!steps.wait(kPerCodeMs) || look.afterClearing(digit, kPerCodeMs, wait) || steps.stopped())
            return false;
    }
    return look.rowClear();
}

/// The digits of the newest bet of the window's lottery in the journal of `issue`'s day, when the
/// page marked it sent on the window's row; none otherwise.
std::vector<int> LastSentDigits(window::App& app, TextView issue)
{
    const window::Form1& f = app.form;
    const std::vector<safety::JournalEntry> day = safety::ReadJournal(app, issue);
    const auto newest = std::find_if(day.rbegin(), day.rend(), [&](const safety::JournalEntry& e) {
        return e.lottery == f.feedName && !e.dry;
    });
    std::vector<int> digits;
    if (newest == day.rend() || newest->position != f.Combo1.listIndex() ||
        safety::PageMarkOf(app, newest->lottery, newest->issue, newest->time) != safety::PageMark::Sent)
        return digits;
    for (const char16_t c : DigitsToClick(newest->digits))
        digits.push_back(c - u'0');
    return digits;
}

/// The stop line of a failed look: its step, its point and what it saw, the picture kept of it.
Text LookStopReason(const LookFailure& failure, const Text& picture, bool betClicked)
{
    Text line = Text(kLookFailedLead) + Text(failure.step) + u"," + failure.point + u":" + failure.what;
    if (!picture.empty())
        line += u",截图 " + picture;
    return line + Text(betClicked ? kLookNotTakenEnd : kLookNotEnteredEnd);
}

} // namespace

Text BetCodes(TextView betText)
{
    Text s = Trim(betText);
    s = ReplaceAll(s, u"10", u"A");
    s = ReplaceAll(s, u"11", u"B");
    return ReplaceAll(s, u" ", u"");
}

Text DigitsToClick(TextView betText)
{
    std::array<bool, 10> seen{};
    Text digits;
    for (char16_t code : BetCodes(betText)) {
        if (!IsAsciiDigit(code) || seen[static_cast<std::size_t>(code - u'0')])
            continue;
        seen[static_cast<std::size_t>(code - u'0')] = true;
        digits += code;
    }
    return digits;
}

Text ClickedBetText(TextView betText, TextView clicked)
{
    const Text trimmed = Trim(betText);
    // Digits with blanks or commas between them book as they stand when they are the ones
    // clicked; anything else (a look-alike digit of an input method, a tab) is not shown as bet.
    const bool plain = std::all_of(trimmed.begin(), trimmed.end(),
                                   [](char16_t c) { return IsAsciiDigit(c) || c == u' ' || c == u','; });
    if (plain && KeepDigits(trimmed) == clicked)
        return trimmed;
    // Otherwise the digits clicked, apart as the text kept its own: by a blank, a comma, or
    // together ("113").
    const Text separator = Contains(trimmed, u" ")   ? Text(u" ")
                           : Contains(trimmed, u",") ? Text(u",")
                                                     : Text();
    Text text;
    for (char16_t digit : clicked) {
        if (!text.empty())
            text += separator;
        text += digit;
    }
    return text;
}

Text MultiplierDigits(TextView text4, TextView text5)
{
    const std::optional<Decimal> m =
        settlement::TypableMultiple(Decimal::Parse(text4), Decimal::Parse(text5));
    return m ? m->toText() : Text();
}

void ClickNumberButton(window::App& app, int index)
{
    if (!app.form.pointerTaken())
        NumberButton(app, index);
}

void ClickAnyPoint(window::App& app)
{
    // A dry run clicks nothing into the page, the automatic run's free-point clicks included.
    if (!app.form.pointerTaken() && !app.form.Check5.ticked())
        AnyPoint(app);
}

void ClickBetButton(window::App& app)
{
    if (!app.form.pointerTaken())
        BetButton(app);
}

void ClickByCode(window::App& app, char16_t code)
{
    if (!app.form.pointerTaken())
        ByCode(app, code);
}

EntryEnd EnterBet(window::App& app, TextView issue)
{
    const Text fixed(issue);
    return EnterBet(app, [&fixed] { return fixed; });
}

EntryEnd EnterBet(window::App& app, const std::function<Text()>& issueNow)
{
    window::Form1& f = app.form;
    // A second entry while one runs would interleave two bets on one page. The waits below let
    // no event run, so nothing can call in meanwhile; the flag makes that a rule, not a hope.
    if (f.betEntryRunning)
        return {};
    // A capture takes the point the pointer rests on, and the test shows the map: an entry
    // then (手动 pressed meanwhile) would hand the capture the bet button's point. Automatic
    // mode ends both as it starts, so only the manual entry meets this.
    if (f.pointCapture.running())
        return {};
    // Nothing is entered behind an open box, and without a row (no Combo1 selection) no digit
    // could be clicked: typing the multiple and pressing the bet button then would place a bet
    // that holds no digit.
    if (app.os.loop.modalOpen() || f.Combo1.listIndex() < 0 || f.Combo1.listIndex() > 4)
        return {};
    const EntryScope scope(f);
    SafeSteps steps(app, f.Check5.ticked());
    // The page toggles a digit at each click: an entry stopped after its first click leaves
    // part of a bet selected there, which the next bet button would send along.
    auto stopped = [&steps, &f] {
        if (!steps.touched())
            return EntryEnd{false, steps.reason(), std::nullopt, std::nullopt};
        f.pagePartlyEntered = true;
        return EntryEnd{false, steps.reason() + Text(kPartlyEnteredNote), std::nullopt, std::nullopt};
    };
    // Our own popups close before the entry begins; one that stays open, or a grab, stops it.
    if (Text reason = safety::PopupOrGrabBeforeStep(app); !reason.empty())
        return EntryEnd{false, std::move(reason), std::nullopt, std::nullopt};
    // A press of the hot key not yet handled when the entry begins stops it before its first
    // step: the user asked for the stop before this entry could start.

    if (!steps.wait(kSettleBeforeMs))
        return stopped();
    // Any step that fails from here on (an unusable point, a box that is not a number) is
    // skipped, and the entry goes on with the next one.
    const Text codes = BetCodes(f.Text1.text());
    if (!steps.wait(kAfterCodesMs))
        return stopped();

    // The digits the page will hold: each at its first place, where its button has a point.
    Text clicked;
    for (char16_t digit : DigitsToClick(f.Text1.text())) {
        if (detail::OwnClickPoint(ResolveNumberPoint(f, digit - u'0')))
            clicked += digit;
    }
    // A zero stake enters nothing; a stake without a whole multiple to type, or a bet without a
    // digit to click, stops the entry before its first click and names the box.
    const settlement::Admission admission =
        settlement::AdmitBet(Decimal::Parse(f.Text4.text()), Decimal::Parse(f.Text5.text()), clicked.size());
    if (admission == settlement::Admission::NoStake)
        return {};
    if (admission != settlement::Admission::Enter)
        return EntryEnd{false, Text(settlement::AdmissionStopReason(admission)), std::nullopt, std::nullopt};
    const Text multiplier = MultiplierDigits(f.Text4.text(), f.Text5.text());
    if (Contains(codes, u"B"))
        return EntryEnd{false, Text(kPointElevenReason), std::nullopt, std::nullopt};
    // Without the field's point the multiple's keys go to whatever has the focus; without the
    // bet button's the bet never goes, and its digits stay selected for the next one. A point in
    // the fail-safe corner is none: a click there stops the entry.
    if (!detail::OwnClickPoint(ParseScreenPoint(f.Tbt.text())))
        return EntryEnd{false, Text(kNoFieldPointReason), std::nullopt, std::nullopt};
    const std::optional<window::ScreenPoint> betButton =
        detail::OwnClickPoint(ParseScreenPoint(f.Tok.text()));
    if (!betButton)
        return EntryEnd{false, Text(kNoBetButtonPointReason), std::nullopt, std::nullopt};

    // The first click goes only into the window calibrated with the settings.
    if (Text reason = safety::CheckWindowGuard(app, betButton); !reason.empty())
        return EntryEnd{false, std::move(reason), std::nullopt, std::nullopt};

    if (ReferencesNoLongerFit(app, steps.dry()))
        return EntryEnd{false, Text(kReferencesStaleReason), std::nullopt, std::nullopt};
    std::optional<PageLook> look = LookFor(app, steps.dry());
    const PageLook::Wait wait = [&steps](int ms) { return steps.wait(ms); };
    // A failed look books nothing: the page is cleaned of this entry's digits as far as that is
    // safe, else the user is told to clear it; the bet button's journal line gets its mark.
    const auto lookFailed = [&](const LookFailure& failure, const safety::JournalEntry* entry) {
        const Text picture = KeepLookPicture(app, failure.shot);
        if (entry != nullptr)
            safety::AppendPageMark(app, entry->lottery, entry->issue, entry->time,
                                   safety::PageMark::NotTaken);
        Text reason = LookStopReason(failure, picture, entry != nullptr);
        if (steps.touched() && !ClearOwnDigits(app, steps, *look)) {
            f.pagePartlyEntered = true;
            reason += kPartlyEnteredNote;
        }
        return EntryEnd{false, std::move(reason), std::nullopt, std::nullopt};
    };
    if (look) {
        std::optional<LookFailure> failure = look->beforeFirstClick();
        // A page that keeps its row still shows the last bet sent into it: the entry clicks those
        // digits off first, each click looked at, and then looks at the clean row again.
        if (failure && f.pageReferences->kind == pagecheck::PageKind::KeepsRow) {
            if (const std::vector<int> kept = LastSentDigits(app, issueNow());
                !kept.empty() && look->adoptKeptRow(kept)) {
                if (!ClearOwnDigits(app, steps, *look))
                    return steps.stopped() ? stopped() : lookFailed(*failure, nullptr);
                failure = look->beforeFirstClick();
            }
        }
        if (failure)
            return lookFailed(*failure, nullptr);
    }

    std::array<bool, 10> digitsDone{};
    for (char16_t code : codes) {
        int digit = -1;
        if (std::optional<LookFailure> failure =
                SafeByCode(app, steps, look ? &*look : nullptr, code, digitsDone, digit))
            return lookFailed(*failure, nullptr);
        if (!steps.wait(kPerCodeMs)) // also after a character that clicks nothing
            return stopped();
        if (look && digit >= 0) {
            if (std::optional<LookFailure> failure = look->afterDigit(digit, kPerCodeMs, wait))
                return lookFailed(*failure, nullptr);
            if (steps.stopped())
                return stopped();
        }
    }

    const std::optional<window::ScreenPoint> field = ParseScreenPoint(f.Tbt.text());
    if (!MayClick(app, steps, field, kFieldName))
        return stopped();
    if (look) {
        if (std::optional<LookFailure> failure = look->before(PageLook::Target::Field))
            return lookFailed(*failure, nullptr);
    }
    steps.click(field);
    steps.press(kVkBack);
    if (!steps.wait(kPerKeyStepMs))
        return stopped();
    steps.key(kVkControl, true);
    steps.press(kVkA);
    steps.key(kVkControl, false);
    if (!steps.wait(kPerKeyStepMs))
        return stopped();
    if (look)
        look->fieldSelected();

    for (char16_t digit : multiplier) {
        steps.press(kVk0 + (digit - u'0'));
        if (!steps.wait(kPerKeyStepMs))
            return stopped();
    }

    if (!steps.wait(kBeforeBetButtonMs) || !steps.mayAct())
        return stopped();
    if (look) {
        if (std::optional<LookFailure> failure = look->afterMultiplier())
            return lookFailed(*failure, nullptr);
    }
    if (!MayClick(app, steps, betButton, u"投注按钮"))
        return stopped();
    if (look) {
        if (std::optional<LookFailure> failure = look->before(PageLook::Target::BetButton))
            return lookFailed(*failure, nullptr);
    }
    // The journal line is on the disk before the bet button is clicked: a crash after the click
    // can never lose the bet, and a restart enters no second one for the issue. The issue is
    // the one running now: an entry begun just before a draw clicks into the next period.
    const Text issue = issueNow();
    const safety::JournalEntry entry{FormatDateTime(app.os.clock.now()),
                                     f.feedName,
                                     issue,
                                     f.Combo1.listIndex() < 0 ? 0 : f.Combo1.listIndex(),
                                     ClickedBetText(f.Text1.text(), clicked),
                                     multiplier,
                                     steps.dry(),
                                     Trim(f.Text4.text()),
                                     Trim(f.Text5.text()),
                                     f.unitDivisor,
                                     Left(f.Combo1.text(), 1),
                                     true};
    if (!safety::AppendJournal(app, entry)) {
        // The digits and the multiplier are on the page already: the next start asks that the
        // page be cleared, as after any entry stopped past its first click.
        if (!steps.touched())
            return EntryEnd{false, safety::JournalFailureReason(app), std::nullopt, std::nullopt};
        f.pagePartlyEntered = true;
        return EntryEnd{false, safety::JournalFailureReason(app) + Text(kPartlyEnteredNote), std::nullopt,
                        std::nullopt};
    }
    steps.clickCommitted(betButton);
    // The page's answer: a checked bet counts only once the page shows it taken. The look waits
    // in plain waits, since no click follows: a press of the hot key meanwhile stops the run
    // once the entry has returned.
    pagecheck::PageSeen seen = pagecheck::PageSeen::Unchecked;
    if (look) {
        PageLook::BetLook answer = look->afterBetButton(wait);
        // An answer not seen: the page may hold the bet. Nothing more is clicked and nothing is
        // booked or marked; the caller asks the user whether the page took it.
        if (answer.unknown) {
            const Text picture = KeepLookPicture(app, answer.failure->shot);
            Text reason = Text(kLookFailedLead) + Text(answer.failure->step) + u"," + answer.failure->point +
                          u":" + answer.failure->what;
            if (!picture.empty())
                reason += u",截图 " + picture;
            return EntryEnd{false, reason + Text(kAnswerNotSeenEnd), std::nullopt, entry};
        }
        if (!answer.seen)
            return lookFailed(*answer.failure, &entry);
        seen = *answer.seen;
    }
    const safety::PageMark mark = seen == pagecheck::PageSeen::Taken  ? safety::PageMark::Taken
                                  : seen == pagecheck::PageSeen::Sent ? safety::PageMark::Sent
                                                                      : safety::PageMark::Unchecked;
    const bool marked = safety::AppendPageMark(app, entry.lottery, entry.issue, entry.time, mark);
    f.betPlaced = true;
    f.betIssue = issue;
    f.betDry = steps.dry();
    // The terms of the bet as clicked: what its settlement books, whatever the boxes say then.
    window::Form1::ClickedBet bet = safety::ClickedBetOf(entry);
    bet.page = seen;
    if (steps.dry())
        steps.wait(kDryLastMarkMs); // the bet button's mark stays a moment before it goes
    // The page has the bet and the settlement books it; a mark that could not be written is a
    // state folder that takes no more lines, and the next entry could not keep its journal.
    if (!marked)
        return EntryEnd{true, safety::JournalFailureReason(app), std::move(bet), std::nullopt};
    return EntryEnd{true, {}, std::move(bet), std::nullopt};
}

void WireAutomation(window::App& app)
{
    // cmdtest's Click (the manual entry) and Timer3 belong to run control, which calls EnterBet.
    app.form.Check1.onClick = [&app] { Check1_Click(app); };
}

} // namespace tessaly::automation
