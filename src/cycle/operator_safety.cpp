#include "cycle/operator_safety.h"

#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "safety/operator_stop.h"
#include "settlement/settlement.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::cycle {

void SafetyStop(window::App& app, TextView reason)
{
    // A stop that ends automatic mode (the hot key, the fail-safe corner, a failed entry) is
    // told as a stop rule's is; the manual entry's stop ends no run and tells nobody.
    const bool wasAutomatic = app.form.automaticMode();
    Cmdstop_Click(app);
    WriteStopLine(app, reason, true);
    if (wasAutomatic)
        NotifyRunEnded(app, reason);
}

void StopHotkey_Pressed(window::App& app)
{
    // Taken here, so the next entry does not see a press that already stopped the run.
    app.os.stop.takeRequest();
    if (app.form.automaticMode())
        SafetyStop(app, safety::kStopHotkeyReason);
}

void ConfirmPageCleared(window::App& app)
{
    window::Form1& f = app.form;
    if (!f.pagePartlyEntered)
        return;
    // The box returns when the user clicks OK, once the page was cleared by hand.
    app.os.dialogs.messageBox(Text(automation::kPageClearedPrompt), Text(u"投注页面"),
                              platform::MessageIcon::Warning);
    f.pagePartlyEntered = false;
}

namespace {

constexpr std::size_t kBetsByHandKept = 256;

window::Form1::BetByHand ByHand(const Text& feed, const Text& issue, bool dry)
{
    return {drawdata::IssueKey{feed, issue}, dry};
}

/// The bet entry for the running issue. A bet whose page answer could not be seen is the
/// restart's case: the user is asked whether the page took it, and only a Yes books it, as an
/// unchecked bet; either answer is marked in the journal, so a restart does not ask again.
automation::EntryEnd EnterAndAsk(window::App& app)
{
    automation::EntryEnd end = automation::EnterBet(app, [&app] { return drawdata::RunningIssueId(app); });
    if (!end.unanswered || !ResolveUnansweredBets(app, {*end.unanswered}).empty())
        return end;
    window::Form1& f = app.form;
    window::Form1::ClickedBet bet = safety::ClickedBetOf(*end.unanswered);
    bet.page = pagecheck::PageSeen::Unchecked;
    f.betPlaced = true;
    f.betIssue = end.unanswered->issue;
    f.betDry = false;
    end.betEntered = true;
    end.bet = std::move(bet);
    return end;
}

} // namespace

void EnterBetOnce(window::App& app)
{
    window::Form1& f = app.form;
    // Never behind a box at the bet mark: an entry that finds the page not yet confirmed as
    // cleared enters nothing and stops, so the user is asked at the next start.
    if (f.pagePartlyEntered) {
        SafetyStop(app, u" " + Text(automation::kPartlyEnteredNote));
        return;
    }
    const Text issue = drawdata::RunningIssueId(app);
    // After a crash and a restart inside the period the journal still holds the bet already
    // entered: the page has it, and a second entry would double the stake. A dry line holds back
    // another dry entry only: the page never got a dry bet.
    const bool dry = f.Check5.ticked();
    const auto read = safety::TryReadJournalOf(app, issue);
    if (!read) {
        SafetyStop(app, safety::JournalUnreadableReason(app));
        return;
    }
    // The user's own bets by hand on the issue in this run are not the automatic bet: it still
    // goes in beside them.
    const std::vector<safety::JournalEntry>& entries = *read;
    const auto holds = [&](bool lineDry) { return !lineDry || dry; };
    std::ptrdiff_t held = std::count_if(entries.begin(), entries.end(), [&](const safety::JournalEntry& e) {
        return e.lottery == f.feedName && e.issue == issue && holds(e.dry);
    });
    for (const bool lineDry : {false, true}) {
        if (holds(lineDry))
            held -= std::count(f.betsByHand.begin(), f.betsByHand.end(), ByHand(f.feedName, issue, lineDry));
    }
    if (held > 0) {
        WriteStopLine(app, safety::kJournalHeldNote, false);
        return;
    }
    const automation::EntryEnd end = EnterAndAsk(app);
    if (end.bet)
        OpenBetSettlement(app, app.form.betIssue, *end.bet);
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

void EnterBetByHand(window::App& app)
{
    ConfirmPageCleared(app);
    if (!safety::TryReadJournalOf(app, drawdata::RunningIssueId(app))) {
        SafetyStop(app, safety::JournalUnreadableReason(app));
        return;
    }
    const automation::EntryEnd end = EnterAndAsk(app);
    if (end.bet) {
        window::Form1& f = app.form;
        f.betsByHand.push_back(ByHand(f.feedName, f.betIssue, end.bet->dry));
        // A run of a day keeps far fewer than this; the oldest are of issues long drawn.
        if (f.betsByHand.size() > kBetsByHandKept)
            f.betsByHand.erase(f.betsByHand.begin());
        OpenBetSettlement(app, f.betIssue, *end.bet);
    }
    if (!end.stopReason.empty())
        SafetyStop(app, end.stopReason);
}

namespace {

/// What the page shows on a bet's row at start-up.
enum class RowSeen
{
    TheBet,  ///< exactly the bet's digits selected: the page kept the bet, it did not take it
    Clean,   ///< nothing selected: taken, or never reached; the page cannot tell
    Unknown, ///< no references, no capture, another look, or a page that keeps its row
};

/// The bet's row as the window's lottery's page shows it now, read against the calibration's
/// references at the points they were taken at.
RowSeen LookAtRow(window::App& app, const safety::JournalEntry& bet)
{
    const window::Form1& f = app.form;
    // A page that keeps its row after a bet shows the digits whether or not it took them; the
    // references are the window's lottery's page only.
    if (!f.pageReferences || f.pageReferences->kind != pagecheck::PageKind::ClearsRow ||
        bet.lottery != f.feedName || bet.position < 0 || bet.position >= pagecheck::PageReferences::kRows ||
        !app.os.screen.available())
        return RowSeen::Unknown;
    std::vector<pagecheck::ButtonReferences> looks;
    std::vector<pagecheck::Point> points;
    for (const pagecheck::DigitReference& digit :
         f.pageReferences->digits[static_cast<std::size_t>(bet.position)]) {
        if (digit.looks.unselected.empty() || digit.looks.selected.empty())
            return RowSeen::Unknown;
        looks.push_back(digit.looks);
        points.push_back(digit.at);
    }
    const pagecheck::Rect area = pagecheck::SearchSpan(points);
    const std::optional<pagecheck::Image> shot = app.os.screen.capture(area);
    if (!shot)
        return RowSeen::Unknown;
    const std::vector<pagecheck::ButtonReading> readings = pagecheck::ReadRow(looks, points, *shot, area);
    const std::uint32_t mask = settlement::DigitMask(bet.digits);
    bool clean = true;
    bool theBet = mask != 0;
    for (std::size_t d = 0; d < readings.size(); ++d) {
        if (readings[d].look == pagecheck::Look::Neither)
            return RowSeen::Unknown;
        const bool selected = readings[d].look == pagecheck::Look::Selected;
        clean = clean && !selected;
        theBet = theBet && selected == ((mask >> d & 1u) != 0);
    }
    return theBet ? RowSeen::TheBet : clean ? RowSeen::Clean : RowSeen::Unknown;
}

/// Whether the page can show this bet still: the newest bet of its lottery in its day's journal,
/// on the issue running now or the one just drawn. An older bet's row was used again since.
bool LastOnThePage(window::App& app, const safety::JournalEntry& bet)
{
    const window::Form1& f = app.form;
    const Text running = drawdata::RunningIssueId(app);
    const Text drawn = drawdata::LatestIssueId(app, 0).value_or(Text());
    if (bet.lottery != f.feedName || (bet.issue != running && bet.issue != drawn))
        return false;
    const std::vector<safety::JournalEntry> day = safety::ReadJournal(app, running);
    const auto newest = std::find_if(day.rbegin(), day.rend(),
                                     [&](const safety::JournalEntry& e) { return e.lottery == bet.lottery; });
    return newest != day.rend() && newest->issue == bet.issue && newest->time == bet.time;
}

} // namespace

Text RestoredBetQuestion(const safety::JournalEntry& bet)
{
    return u"重启前第" + Right(bet.issue, 4) + u"期的投注没有等到投注页面的回应:\r\n" + bet.row +
           u"位 号码 " + KeepDigits(bet.digits) + u" 倍数 " + bet.multiplier +
           u"\r\n投注页面收下了这注吗?\r\n是: 按未核对(unchecked)的投注记账;否: 不记账.";
}

std::vector<safety::JournalEntry> ResolveUnansweredBets(window::App& app,
                                                        const std::vector<safety::JournalEntry>& open)
{
    window::Form1& f = app.form;
    std::vector<safety::JournalEntry> notTaken;
    for (const safety::JournalEntry& bet : open) {
        // A dry bet was entered nowhere: no page has an answer to give.
        if (bet.dry || safety::PageMarkOf(app, bet.lottery, bet.issue, bet.time))
            continue;
        safety::PageMark mark = safety::PageMark::NotTaken;
        if (LastOnThePage(app, bet) && LookAtRow(app, bet) == RowSeen::TheBet) {
            WriteStopLine(app, u" 第" + Right(bet.issue, 4) + Text(kRestoredBetNotTaken), true);
            // The next entry asks first that the page was cleared.
            f.pagePartlyEntered = true;
        } else if (app.os.dialogs.yesNoBox(RestoredBetQuestion(bet), Text(kRestoredBetTitle))) {
            mark = safety::PageMark::Unchecked;
        }
        // Written, so the next start does not ask again; the answer holds for this start anyway.
        if (!safety::AppendPageMark(app, bet.lottery, bet.issue, bet.time, mark))
            WriteStopLine(app, kPageAnswerNotWritten, true);
        if (mark == safety::PageMark::NotTaken)
            notTaken.push_back(bet);
    }
    return notTaken;
}

} // namespace tessaly::cycle
