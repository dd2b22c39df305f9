// The settlement of a draw: the hit test against the bet digits, the booking, the stake stage,
// the money, the record line and the stop rules. A step that fails (a box without a number, a
// stake stage without an entry, no bet position) ends the settlement there: the steps before it
// stay done, the message tells the user, and the next settlement runs normally.
//
// Design notes:
// - The settlement is keyed by issue. The bet entry opens the settlement of its issue when it
//   clicks the bet button, with the bet as clicked (digits, row, stake, unit multiplier, digit
//   count, money unit); at settleMark the draw just drawn joins the open settlements when no bet
//   opened it. An open settlement falls due at its draw's settleMark and books only against the
//   digits of its own issue's document, once, in issue order: at the mark, or at any later tick
//   (a box open past the period's end, a restart), whatever period that is. No draw is settled
//   twice, nor a draw alone older than the last settled; a bet the page got is always booked.
//   A second bet on one issue (手动 beside the automatic one) joins its settlement: each bet
//   books its money, record line and ledger row, and the draw counts once for the streak, the
//   stage and the stop rules.
// - A bet books the terms it was clicked with, never what the boxes hold by then (a plan copied
//   since, another row, a new multiplier or unit). A draw the page got no bet on (after a
//   manual entry, a game switch, a skipped bet) books flag 0: no money and no stop rule; its
//   streak and stage count as the draw's, as the backtest engine counts them. Only a bet put
//   back from a journal line of the older kind, which carries no terms, is judged by the
//   window, on its own issue.
// - The bet journal marks each bet's settlement done; a restart opens again the settlement of
//   every bet the journal holds without that mark (nor a ledger row for it), on any lottery and
//   from yesterday's file too, so it books against its own issue's draw.
// - The money and the record line come before the stake stage: an entry of the sequence that
//   is no number ("1,2,,4") stops automatic mode with a line that names the entry, after the
//   bet the page got was booked.
// - When the digits are not known at settleMark (the fetch failed, or brought another issue),
//   the record line is the client's failure text and nothing is booked: no counter, no stage,
//   no money, no stop rule. The settlement stays open; every tick of the cycle asks for its
//   issue again (the status line asks for the latest one twice a second), and it books as soon
//   as the document arrives, with a record line that names the issue it booked. That line is
//   built from the booked draw's own document; a draw already known is not asked for again.
// - While a settlement is open the stake stage of the next bet is not known, so the bet trigger
//   enters no bet and says so in the records box; a settlement whose bet was skipped (so, or
//   because a box was open at betMark, or the thread was held across it) books no money.
//   Betting resumes by itself at the next betMark after the open draws are settled.
// - A settlement that books after "0:15" has run prepares the period's bet again (the stake
//   multiple into Text4, new digits when due), so the next bet carries the true stage.
// - A draw that does not come. A draw the page got no bet on holds nothing: the draws after it
//   book at their marks and the bets go in. At the next bet's preparation, or once a later
//   draw is booked, it is passed over (it books nothing, its streak and stage never count, and
//   a line says so), as the backtest passes over a draw its stored history lacks. A draw with
//   a bet of ours holds the
//   bets and the draws after it for kOpenDrawStopPeriods periods at most, whatever the mode;
//   then automatic mode stops with a line that names the issue (the place the stop rules write
//   theirs) and a notice, and the draws held behind it book at once. The page got the bet, so
//   it is given up as a hold only: it stays asked for, as another lottery's bet is, books its
//   money, record line and ledger row and runs the profit limits when its document comes, and
//   its journal line is marked settled only then. The backtest replays a stored history with
//   gaps the same way (there the draw never comes).
// - A lottery switch: a bet the page got on the old lottery books against that lottery's own
//   document for its issue (its ledger row in that lottery's file), by that lottery's clock,
//   and holds up none of the window's draws; the old lottery's draws without a bet are
//   dropped, and the new lottery's draws got no bet from this window.
// - A failure in automatic mode stops automatic mode before its box shows, with a stop line in
//   the records box: the box waits for the user, and no bet may go on meanwhile unbooked and
//   unchecked by the stop rules.
// - A failing settlement ends the run of open settlements: it is done as far as its failing
//   step (it is not booked again), and the later ones wait for the next tick, so one box shows
//   per tick and no draw is booked behind a box the user has not seen.
// - Past the last entry of the stake sequence the bet that was really placed is still booked:
//   its amount comes from the multiple typed (Text4 × Text5), the record line and the stop rules
//   run, and stakeMultiple keeps its value, so the next bet repeats the last multiple. A line in
//   the records box, where the stop reasons stand, tells the user once that the sequence has run
//   out; no box, since a box would hold the run.
#include "base/convert.h"
#include "cycle/actions.h"
#include "cycle/cycle_loop.h"
#include "cycle/run_end_notice.h"
#include "cycle/stop_rules.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "safety/bet_journal.h"
#include "settlement/settlement.h"
#include "stake/ledger.h"
#include "stake/ledger_file.h"
#include "stake/stake_sequence.h"
#include "window/app.h"
#include "window/catalogue.h"

#include <algorithm>
#include <limits>

namespace tessaly::cycle {

namespace {

using OpenSettlement = window::Form1::OpenSettlement;

constexpr TextView kDryRecordMark = u"[演练] ";
/// Skipped bets kept at most: far more than the periods a settlement may stay open.
constexpr std::size_t kSkippedBetsKept = 64;

void ShowSettlementFailure(window::App& app)
{
    // Automatic mode stops before the box opens, and the user is told outside the window:
    // nobody may be watching an automatic run.
    if (app.form.automaticMode()) {
        Cmdstop_Click(app);
        WriteStopLine(app, kStopSettlementFailed, true);
        NotifyRunEnded(app, kStopSettlementFailed);
    }
    const Text prompt = Text(kSettlementFailureText) + Text(kCrLf) + FormatDateTime(app.os.clock.now());
    app.os.dialogs.messageBox(prompt, Text(kSettlementFailureTitle), platform::MessageIcon::Information);
}

/// What a settlement books: the bet text, its row, its digit count, its figures and its money
/// unit. A bet that reached the page is booked at the terms it was clicked with; a draw without
/// such a record at those the window holds.
struct Terms
{
    Text digits;
    Text row;
    std::int16_t digitCount = 0;
    std::optional<stake::StakeFigures> figures;
    std::int16_t unitDivisor = 0;
    Text unitCaption;
    /// What the entry saw of the page; a draw without a clicked bet was seen by nobody.
    pagecheck::PageSeen page = pagecheck::PageSeen::Unchecked;
};

Terms WindowTerms(const window::Form1& f)
{
    return Terms{f.Text1.text(), Left(f.Combo1.text(), 1), f.betDigitCount, stake::CurrentStakeFigures(f),
                 f.unitDivisor,  f.Label19.caption()};
}

Terms ClickedTerms(const window::Form1::ClickedBet& bet)
{
    return Terms{
        bet.digits,      bet.row,         bet.digitCount, stake::StakeFiguresOf(bet.stake, bet.unit, true),
        bet.unitDivisor, bet.unitCaption, bet.page};
}

/// The page word of a booked line: a bet that counts says whether the page was seen to take it;
/// a draw without a bet, and a dry run's bet (entered nowhere), say nothing of a page.
TextView PageWordOf(const window::Form1& f, const Terms& terms, const stake::StakeFigures& figures)
{
    if (figures.flag == 0 || (f.betPlaced && f.betDry))
        return {};
    return terms.page == pagecheck::PageSeen::Unchecked ? settlement::kPageUnchecked
                                                        : settlement::kPageChecked;
}

/// Marks a bet's settlement done in the journal, right after its ledger row: a kill between the
/// two leaves a row without its settled line, which a restart counts as the bet's booking. The
/// line names the bet by its journal time, so a restart reopens exactly the bets not settled
/// whichever failed. A line that cannot be written is said once and tried again at the next ticks.
void MarkSettled(window::App& app, const Text& feed, const Text& issue, const Text& betTime, bool rowWritten)
{
    window::Form1& f = app.form;
    if (f.unwrittenSettled.empty() && safety::AppendSettled(app, feed, issue, betTime, rowWritten))
        return;
    // In order behind those still to be written.
    const drawdata::IssueKey draw{feed, issue};
    const bool said =
        std::any_of(f.unwrittenSettled.begin(), f.unwrittenSettled.end(),
                    [&](const window::Form1::UnwrittenSettled& line) { return line.draw == draw; });
    f.unwrittenSettled.push_back({draw, betTime, rowWritten});
    if (!said)
        WriteStopLine(app, u" 第" + Right(issue, 4) + Text(kSettledNotWritten), true);
}

/// The settled lines that could not be written, tried again in their order.
void RetryUnwrittenSettled(window::App& app)
{
    window::Form1& f = app.form;
    while (!f.unwrittenSettled.empty()) {
        const window::Form1::UnwrittenSettled& line = f.unwrittenSettled.front();
        if (!safety::AppendSettled(app, line.draw.feed, line.draw.issue, line.betTime, line.rowWritten))
            return;
        f.unwrittenSettled.erase(f.unwrittenSettled.begin());
    }
}

/// How the draw counts for the streak, the stage and the stop rules: a hit when a bet on it hit
/// (by the window's digits when none was), with the digit drawn at the first bet's row.
struct DrawCount
{
    bool hit = false;
    Text drawnDigit;
};

/// The display name of a lottery by its feed, for its ledger rows.
Text LotteryNameOf(const window::Form1& f, const Text& feed)
{
    const std::optional<std::size_t> lottery = window::LotteryIndexOfFeed(feed);
    if (feed == f.feedName || !lottery)
        return f.Frame1.caption();
    return Text(window::LotteryCatalogue()[*lottery].displayName);
}

/// What the money of one bet came to: booked in whole, and whether its ledger row was written.
struct Booked
{
    bool whole = false;
    bool row = false;
};

/// The money of one bet on the draw: the amount, the profit and its label, the record line and
/// the ledger row in the file of the bet's lottery, as far as the failing step.
Booked BookMoney(window::App& app, const drawdata::DrawDocument& draw, bool hit, const Terms& terms,
                 const Text& feed)
{
    window::Form1& f = app.form;
    const std::int16_t digits = terms.digitCount;
    if (!terms.figures)
        return {};
    const stake::StakeFigures figures = *terms.figures;
    const std::optional<Decimal> amount = hit ? stake::ExactNetWinOf(f, terms.unitDivisor, digits, figures)
                                              : stake::ExactCostOf(terms.unitDivisor, digits, figures);
    if (!amount)
        return {};
    const std::optional<Decimal> profit = settlement::ProfitAfter(f.profit, hit, *amount);
    if (!profit)
        return {};
    f.profit = *profit;
    // The label's figure is only shown: one that cannot be computed leaves the booking whole.
    const bool labelled = stake::RefreshProfitLabel(app, digits);

    // The line and the row name the draw they booked, also when it books late, from its own
    // document.
    const Text code = drawdata::CodeOf(draw);
    const settlement::DrawPieces pieces{draw.issue, draw.drawTime, code};
    // Another lottery's bet shows no streak: it moved none of the window's lottery.
    const std::int16_t streak = feed != f.feedName ? std::int16_t{0} : hit ? f.hitStreak : f.missStreak;
    const TextView page = PageWordOf(f, terms, figures);
    Text line = settlement::RecordLine(pieces, hit, streak, figures, amount->toDouble(), terms.digits,
                                       terms.row, page);
    // A dry run's bet is booked as usual, and its line says that it was never entered.
    if (f.betPlaced && f.betDry)
        line = Text(kDryRecordMark) + line;
    stake::WriteRecordLine(f, line);
    // The same draw as a row of the day's ledger file; a file that cannot be written costs the
    // row, not the settlement.
    stake::LedgerRow row = stake::BuildLedgerRow(f, pieces, hit, figures, amount->toDouble(), digits);
    row.lottery = LotteryNameOf(f, feed);
    row.position = terms.row;
    row.digitsBet = KeepDigits(terms.digits);
    row.unit = terms.unitCaption;
    row.page = Text(page);
    while (!row.unit.empty() &&
           (row.unit.back() == u'：' || row.unit.back() == u':' || row.unit.back() == u' '))
        row.unit.pop_back();
    const bool rowWritten = stake::AppendLedgerRow(app, row, feed);
    return Booked{labelled, rowWritten};
}

/// After the money of the draw's bets, once per draw of the window's lottery: the stake stage
/// and, when the page got a bet on it, the stop rules. False at the failing step.
/// The money and the lines come before the stage: a stage without a number stops the run, but
/// the bets the page got are booked first.
bool CloseDraw(window::App& app, const DrawCount& counted, bool runOut, bool betOnIt, bool severalBets)
{
    window::Form1& f = app.form;
    // The stage of the next bet. An entry without a number stops here, after the booking.
    if (!runOut && !stake::ApplyStageRule(f)) {
        WriteStopLine(app, settlement::StageWithoutNumberLine(f.missStreak), true);
        return false;
    }
    if (runOut && settlement::SequenceRunsOut(counted.hit, f.missStreak, f.stakeSequence.size()))
        WriteStopLine(app, kSequenceRunOut, true);
    // A draw the page got no bet on runs no stop rule.
    if (!betOnIt)
        return true;

    bool ruled = true;
    if (counted.hit) {
        // A click on the stop button may run here and clear betPlaced.
        app.os.loop.pumpEvents();
        if (!f.betPlaced)
            return true;
        settlement::CountWin(f.winCount);
        ruled = StopRulesAfterHit(app);
    } else {
        ruled = !f.betPlaced || StopRulesAfterMiss(app, counted.drawnDigit);
    }
    // Bets of one draw that went both ways: the other limit is checked too.
    if (ruled && severalBets && f.betPlaced)
        ruled = StopRulesOnProfit(app);
    return ruled;
}

/// Books an open settlement against its draw: each bet the page got on it, in their order, or
/// the draw alone; then the draw once. A bet that cannot be booked does not keep the others
/// from their booking. Another lottery's bet books its money and runs the profit limits only:
/// the streak and the stage are those of the window's lottery. False when a step failed (its
/// box was shown).
bool Book(window::App& app, const OpenSettlement& open, const drawdata::DrawDocument& draw)
{
    window::Form1& f = app.form;
    // A given-up bet books as another lottery's does: its money, never the window's streak.
    const bool windowsDraw = open.feed == f.feedName && !open.givenUp;
    // A bet put back from the journal is judged where the page holds it; no newer entry since.
    const bool restored = f.restoredBet && f.betPlaced && f.betIssue == f.restoredBet->issue;
    const bool restoredHere = restored && f.restoredBet->issue == open.issue;

    struct Booking
    {
        const window::Form1::ClickedBet* bet;
        Terms terms;
        bool hit;
    };
    std::vector<Booking> bookings;
    std::optional<DrawCount> counted;
    const auto add = [&](const window::Form1::ClickedBet* bet, Terms terms, int position) {
        if (position < 0 || position > 4)
            return false;
        const Text drawnDigit(1, *draw.digits[static_cast<std::size_t>(position)]);
        const bool hit = stake::CheckHit(terms.digits, drawnDigit);
        if (!counted)
            counted = DrawCount{hit, drawnDigit};
        counted->hit = counted->hit || hit;
        bookings.push_back(Booking{bet, std::move(terms), hit});
        return true;
    };
    bool valid = true;
    if (open.bets.empty())
        valid = add(nullptr, WindowTerms(f), restoredHere ? f.restoredBet->position : f.Combo1.listIndex());
    for (const window::Form1::ClickedBet& bet : open.bets)
        valid = add(&bet, ClickedTerms(bet), bet.position) && valid;
    if (!valid) {
        // Done as far as it went: nothing of it is booked again.
        for (const window::Form1::ClickedBet& bet : open.bets)
            MarkSettled(app, open.feed, open.issue, bet.journalTime, false);
        ShowSettlementFailure(app);
        return false;
    }
    if (windowsDraw) {
        f.Shape1.setFillStyle(window::FillStyle::Solid);
        f.Shape1.setFillColor(counted->hit ? window::kGreen : window::kBlack);
        if (counted->hit)
            stake::BookHit(f);
        else
            stake::BookMiss(f);
    }
    // A period whose bet was skipped books no money and runs no stop rule; a bet that was on the
    // page when automatic mode stopped for this very draw books its money. A stop clicked while
    // it books stays a stop. A bet the page got books its money whatever happened since.
    // A draw of another issue than a restored bet's got no bet from this program either.
    const bool placed = f.betPlaced;
    const bool dry = f.betDry;
    const bool automatic = f.automaticMode();
    // Money follows only a bet the page got on this very issue: one the entry clicked, or one
    // put back from a journal line of the older kind (without its terms) on its own issue. A
    // draw without one, after a manual entry, a game switch or a skipped bet, is shown only.
    // A window that says a bet stands without the entry's record of its issue (betIssue is set
    // by every entry that reaches the page) is taken at its word.
    const bool kept = !open.bets.empty();
    const bool unrecorded = f.betPlaced && f.betIssue.empty() && !open.betSkipped;
    const bool notPlaced = !kept && !restoredHere && !unrecorded;
    if (kept)
        f.betPlaced = true;
    if (notPlaced)
        f.betPlaced = false;
    const bool runOut = windowsDraw && stake::StagePastTheEnd(f);
    bool booked = true;
    for (Booking& b : bookings) {
        if (b.bet)
            f.betDry = b.bet->dry;
        // A draw without a bet of its own is priced as the window says, once betPlaced tells
        // whether a bet stood on it.
        if (!b.bet)
            b.terms.figures = stake::CurrentStakeFigures(f);
        const Booked money = BookMoney(app, draw, b.hit, b.terms, open.feed);
        // Each bet's settled line right after its row: a failing step is not booked again.
        if (b.bet)
            MarkSettled(app, open.feed, open.issue, b.bet->journalTime, money.row);
        booked = money.whole && booked;
    }
    if (booked && windowsDraw)
        booked = CloseDraw(app, *counted, runOut, !notPlaced, bookings.size() > 1);
    else if (booked && !notPlaced && f.betPlaced)
        booked = StopRulesOnProfit(app);
    if ((notPlaced || kept) && f.automaticMode() == automatic)
        f.betPlaced = placed;
    if (kept && f.betDry == open.bets.back().dry)
        f.betDry = dry;
    // The restored bet is settled once: betPlaced goes with it, unless a new entry took over.
    if (restoredHere) {
        f.restoredBet.reset();
        if (f.betIssue == open.issue)
            f.betPlaced = false;
    }
    if (!booked) {
        ShowSettlementFailure(app);
        return false;
    }
    // The labels, the highlighting of the records box and its caret at position 1.
    stake::RefreshLedgerLabels(app);
    return true;
}

/// The latest draw as a document, when the window holds the draw of `open`.
std::optional<drawdata::DrawDocument> LatestDrawOf(const window::Form1& f, const OpenSettlement& open)
{
    if (f.latestDraw.issue != open.issue || f.latestDraw.feed != open.feed)
        return std::nullopt;
    return f.latestDraw;
}

/// The draw of `open`: from the window when it holds it, otherwise asked for once.
std::optional<drawdata::DrawDocument> DrawOf(window::App& app, const OpenSettlement& open)
{
    window::Form1& f = app.form;
    if (std::optional<drawdata::DrawDocument> draw = LatestDrawOf(f, open))
        return draw;
    if (drawdata::LatestIssueId(app, 0).value_or(Text()) == open.issue) {
        // The latest issue: fetched as the status line fetches it, so the line shows it too.
        f.Label2.setCaption(drawdata::FetchLatestDraw(app));
        return LatestDrawOf(f, open);
    }
    return drawdata::FetchIssueDocument(app, open.issue);
}

/// A lottery's clock, by its feed: the window's for its own, the catalogue's for another.
struct FeedClock
{
    drawdata::PeriodLength length;
    int settleSeconds = 0;
};

FeedClock ClockOf(const window::Form1& f, const Text& feed)
{
    const std::optional<std::size_t> lottery = window::LotteryIndexOfFeed(feed);
    if (feed == f.feedName || !lottery)
        return FeedClock{drawdata::PeriodLengthOf(f), MarkSeconds(f.settleMark).value_or(0)};
    const window::LotteryRow& row = window::LotteryCatalogue()[*lottery];
    return FeedClock{{row.periodMinutes, row.periodsPerDay}, MarkSeconds(row.settleMark).value_or(0)};
}

/// When the settlement of the issue running now falls due: at the settlement mark after its
/// draw, which ends the period.
std::int64_t DueAtOfRunning(window::App& app, const FeedClock& clock)
{
    const std::int64_t periodMs = std::int64_t{clock.length.periodMinutes} * 60'000;
    const std::int64_t drawnAtMs = drawdata::PeriodStartMs(clock.length, app.os.clock.now()) + periodMs;
    return drawnAtMs + clock.settleSeconds * 1000LL;
}

/// When the draw of `issue` (yyyymmdd-NNNN) falls due by its lottery's clock: period NNNN of the
/// day is drawn NNNN periods after its midnight, and its mark follows. None for an issue that
/// is no such identifier.
std::optional<std::int64_t> DueAtOfIssue(TextView issue, const FeedClock& clock)
{
    if (issue.size() != 13 || issue[8] != u'-')
        return std::nullopt;
    int parts[4] = {0, 0, 0, 0};
    constexpr int kFrom[4] = {0, 4, 6, 9};
    constexpr int kLength[4] = {4, 2, 2, 4};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < kLength[k]; ++c) {
            const char16_t ch = issue[static_cast<std::size_t>(kFrom[k] + c)];
            if (!IsAsciiDigit(ch))
                return std::nullopt;
            parts[k] = parts[k] * 10 + (ch - u'0');
        }
    }
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31)
        return std::nullopt;
    const std::int64_t midnightMs = ToEpochMs(LocalDateTime{Date{parts[0], parts[1], parts[2]}, 0, 0, 0, 0});
    const std::int64_t periodMs = std::int64_t{clock.length.periodMinutes} * 60'000;
    return midnightMs + parts[3] * periodMs + clock.settleSeconds * 1000LL;
}

/// In issue order, the way the draws come.
void Insert(window::Form1& f, OpenSettlement open)
{
    const auto at =
        std::find_if(f.openSettlements.begin(), f.openSettlements.end(),
                     [&](const OpenSettlement& o) { return o.feed == open.feed && o.issue > open.issue; });
    f.openSettlements.insert(at, std::move(open));
}

/// Adds a bet the page got to the settlement of its issue, which it opens when none is: a
/// second bet on one issue (by hand beside the automatic one) is booked beside the first.
void OpenBetOn(window::Form1& f, const Text& feed, const Text& issue, const window::Form1::ClickedBet& bet,
               std::int64_t dueAtMs)
{
    const auto same =
        std::find_if(f.openSettlements.begin(), f.openSettlements.end(),
                     [&](const OpenSettlement& o) { return o.feed == feed && o.issue == issue; });
    if (same != f.openSettlements.end()) {
        // A dry bet beside a real one on the issue was a rehearsal the page never got: the real
        // bets alone are booked, so no money that was never bet hides a limit.
        const bool realThere =
            std::any_of(same->bets.begin(), same->bets.end(), [](const auto& b) { return !b.dry; });
        if (bet.dry && realThere)
            return;
        if (!bet.dry)
            std::erase_if(same->bets, [](const auto& b) { return b.dry; });
        same->bets.push_back(bet);
        return;
    }
    OpenSettlement open;
    open.feed = feed;
    open.issue = issue;
    open.dueAtMs = dueAtMs;
    open.bets.push_back(bet);
    Insert(f, std::move(open));
}

/// Another lottery's document that did not come is asked for again after this long, and not in
/// the seconds before the window's bet mark: a slow answer holds the thread, and the window's
/// bet must not wait behind it.
constexpr std::int64_t kAskOtherLotteryAgainMs = 15'000;
constexpr int kQuietBeforeBetMarkSeconds = 5;

bool NearTheBetMark(window::App& app)
{
    const window::Form1& f = app.form;
    const std::optional<int> mark = MarkSeconds(f.betMark);
    if (!mark)
        return false;
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    const int periodSeconds = length.periodMinutes * 60;
    const int into = drawdata::SecondsIntoPeriod(length, app.os.clock.now());
    return (*mark - into + periodSeconds) % periodSeconds <= kQuietBeforeBetMarkSeconds;
}

/// Whether the page got a bet of ours on the draw: one the entry clicked, or one put back from a
/// journal line of the older kind (without its terms) on its own issue.
bool HoldsOurBet(const window::Form1& f, const OpenSettlement& open)
{
    return !open.bets.empty() ||
           (f.restoredBet && f.betPlaced && open.feed == f.feedName && f.restoredBet->issue == open.issue);
}

/// The open settlement that fell due first; the list is in issue order per lottery only.
std::vector<OpenSettlement>::const_iterator FirstDue(const window::Form1& f)
{
    return std::min_element(
        f.openSettlements.begin(), f.openSettlements.end(),
        [](const OpenSettlement& a, const OpenSettlement& b) { return a.dueAtMs < b.dueAtMs; });
}

void StopWhenOpenTooLong(window::App& app)
{
    window::Form1& f = app.form;
    // Whatever the mode: a bet by hand, or one left open by a stop clicked during the wait,
    // holds the window's later draws no longer than an automatic one. The oldest open draw of
    // each lottery, by that lottery's clock: another lottery's bet whose
    // money stays unknown stops the run as the window's own draw does, and neither hides the other.
    const std::int64_t nowMs = ToEpochMs(app.os.clock.now());
    std::vector<Text> feedsSeen;
    for (std::size_t at = 0; at < f.openSettlements.size(); ++at) {
        const OpenSettlement open = f.openSettlements[at];
        // A draw without a bet of ours waits for nobody, nor one given up already.
        if (!HoldsOurBet(f, open) || open.givenUp ||
            std::find(feedsSeen.begin(), feedsSeen.end(), open.feed) != feedsSeen.end())
            continue;
        feedsSeen.push_back(open.feed);
        const std::int64_t periodMs = std::int64_t{ClockOf(f, open.feed).length.periodMinutes} * 60'000;
        const drawdata::IssueKey key{open.feed, open.issue};
        if (nowMs - open.dueAtMs < kOpenDrawStopPeriods * periodMs ||
            std::find(f.pendingStopIssues.begin(), f.pendingStopIssues.end(), key) !=
                f.pendingStopIssues.end())
            continue;
        f.pendingStopIssues.push_back(key);
        if (f.pendingStopIssues.size() > 64)
            f.pendingStopIssues.erase(f.pendingStopIssues.begin());
        if (f.automaticMode()) {
            Cmdstop_Click(app);
            WriteStopLine(app, u" 第" + Right(open.issue, 4) + Text(kStopOpenDraw), true);
            NotifyRunEnded(app, Right(open.issue, 4) + Text(kStopOpenDraw));
        }
        // Given up: it holds nothing now, but the page got the bet, so its money is the user's.
        // It stays asked for, as another lottery's bet is, and books when its document comes;
        // its journal line stays unsettled until then, so a restart still books it.
        f.openSettlements[at].givenUp = true;
    }
}

/// The issue was booked already, or an older one than it: a draw is settled once, in order.
bool AlreadySettled(const window::Form1& f, const OpenSettlement& open)
{
    return f.lastSettled && f.lastSettled->feed == open.feed && f.lastSettled->issue >= open.issue;
}

} // namespace

void SkipBetOf(window::Form1& f, const Text& issue)
{
    f.skippedBets.push_back(drawdata::IssueKey{f.feedName, issue});
    if (f.skippedBets.size() > kSkippedBetsKept)
        f.skippedBets.erase(f.skippedBets.begin());
}

bool TakeSkippedBet(window::Form1& f, const Text& issue)
{
    return std::erase(f.skippedBets, drawdata::IssueKey{f.feedName, issue}) > 0;
}

bool SettleOpenDraws(window::App& app, bool atSettleMark)
{
    window::Form1& f = app.form;
    // A tick or click run nested at the settlement's pump settles nothing itself; the outer
    // settlement goes on with the next open draw.
    if (f.settling)
        return true;
    if (!f.unwrittenSettled.empty())
        RetryUnwrittenSettled(app);
    if (f.openSettlements.empty())
        return true;
    const std::int64_t nowMs = ToEpochMs(app.os.clock.now());
    // A tick books a settlement once its mark's second has passed; the mark books its own.
    // Most ticks find only the settlement a bet opened, not yet due: nothing to do.
    const std::int64_t dueBy = atSettleMark ? nowMs : nowMs - 1000;
    if (FirstDue(f)->dueAtMs > dueBy)
        return true;
    f.settling = true;
    const Text periodNow = PeriodKey(f, app.os.clock.now());
    bool bookedLate = false;
    bool allBooked = true;
    // The window's lottery books in issue order: once one of its settlements waits, its later
    // ones wait behind it. Another lottery's bet books on its own, against its own lottery's
    // document, and holds up none of the window's draws.
    bool windowsHeld = false;
    std::size_t at = 0;
    while (at < f.openSettlements.size()) {
        const OpenSettlement open = f.openSettlements[at];
        if (open.feed != f.feedName || open.givenUp) {
            // A lottery switch, or a bet whose draw stayed unavailable through the wait: the old lottery's
            // draw without a bet on it is nobody's now; a bet the page got on it books against that lottery's
            // own document, in its files.
            if (open.bets.empty()) {
                f.openSettlements.erase(f.openSettlements.begin() + static_cast<std::ptrdiff_t>(at));
                continue;
            }
            if (open.dueAtMs > dueBy || nowMs < open.nextAskMs || NearTheBetMark(app)) {
                ++at;
                continue;
            }
            const std::optional<drawdata::DrawDocument> draw =
                drawdata::FetchIssueDocument(app, open.issue, open.feed);
            if (!draw) {
                f.openSettlements[at].nextAskMs = ToEpochMs(app.os.clock.now()) + kAskOtherLotteryAgainMs;
                if (!open.failureShown) {
                    f.openSettlements[at].failureShown = true;
                    stake::WriteRecordLine(f, drawdata::kFetchErrorText);
                }
                ++at;
                continue;
            }
            f.openSettlements.erase(f.openSettlements.begin() + static_cast<std::ptrdiff_t>(at));
            // Booked by the window, into that lottery's files: the window's own lottery stays
            // selected throughout, since a click or tick run at the booking's pump is the window's.
            f.bookingLate = open.failureShown;
            const bool booked = Book(app, open, *draw);
            f.bookingLate = false;
            if (!booked) {
                allBooked = false;
                break;
            }
            continue;
        }
        // A bet's settlement opened at the entry waits for its draw's mark.
        if (windowsHeld || open.dueAtMs > dueBy) {
            windowsHeld = true;
            ++at;
            continue;
        }
        // A draw alone is settled once; a bet the page got is booked whatever was booked before
        // it (its settlement is opened only for a bet no ledger row or settled line holds).
        if (open.bets.empty() && AlreadySettled(f, open)) {
            f.openSettlements.erase(f.openSettlements.begin() + static_cast<std::ptrdiff_t>(at));
            // Older than the last booked: passed over, and the user is told, once.
            if (f.lastSettled->issue != open.issue)
                WriteStopLine(app, u" 第" + Right(open.issue, 4) + Text(kDrawPassedOver), false);
            continue;
        }
        const std::optional<drawdata::DrawDocument> draw = DrawOf(app, open);
        if (!draw && !HoldsOurBet(f, open)) {
            // A draw without a bet of ours holds nothing: the failure text once, and the later
            // draws go on.
            if (!open.failureShown) {
                f.openSettlements[at].failureShown = true;
                stake::WriteRecordLine(f, drawdata::kFetchErrorText);
            }
            ++at;
            continue;
        }
        if (!draw) {
            // Not known: the failure text once, in place of the record line, and nothing booked.
            // One line per settlement of the window's lottery that fell due, as a failed fetch
            // writes it.
            bool shown = true;
            for (OpenSettlement& due : f.openSettlements) {
                if (due.feed == f.feedName && due.dueAtMs <= dueBy) {
                    shown = due.failureShown;
                    due.failureShown = true;
                }
            }
            if (!shown)
                stake::WriteRecordLine(f, drawdata::kFetchErrorText);
            windowsHeld = true;
            ++at;
            continue;
        }
        f.openSettlements.erase(f.openSettlements.begin() + static_cast<std::ptrdiff_t>(at));
        if (!AlreadySettled(f, open))
            f.lastSettled = drawdata::IssueKey{open.feed, open.issue};
        // Late: its draw was asked for and not known, or it books after its mark in the period
        // (a tick held by a slow fetch that books it just before the mark is not late).
        const bool late =
            open.failureShown ||
            (!atSettleMark && (f.cycleActionPeriods[static_cast<std::size_t>(Action::Settle)] == periodNow ||
                               PeriodKey(f, FromEpochMs(open.dueAtMs)) != periodNow));
        f.bookingLate = late;
        const bool booked = Book(app, open, *draw);
        f.bookingLate = false;
        bookedLate = bookedLate || late;
        if (!booked) {
            allBooked = false;
            break;
        }
    }
    StopWhenOpenTooLong(app);
    f.settling = false;
    // The period's bet was prepared while the stage was not known: prepare it again, once the
    // run booked to its end (after a failing booking the later draws wait for the next tick).
    if (allBooked && bookedLate && !SettlementDue(f, nowMs) &&
        f.cycleActionPeriods[static_cast<std::size_t>(Action::Prepare)] == periodNow)
        PrepareNextBet(app);
    return allBooked;
}

bool SettleDraw(window::App& app)
{
    window::Form1& f = app.form;
    const Text issue = drawdata::LatestIssueId(app, 0).value_or(Text());
    const std::int64_t nowMs = ToEpochMs(app.os.clock.now());
    OpenSettlement open;
    open.feed = f.feedName;
    open.issue = issue;
    open.betSkipped = TakeSkippedBet(f, issue);
    open.dueAtMs = nowMs;
    // The settlement the bet on this issue opened is the one of its mark; an issue settled
    // already (a bet's settlement booked before the mark, after a restart) is not again.
    const auto bet =
        std::find_if(f.openSettlements.begin(), f.openSettlements.end(),
                     [&](const OpenSettlement& o) { return o.feed == open.feed && o.issue == issue; });
    if (bet != f.openSettlements.end())
        bet->dueAtMs = std::min(bet->dueAtMs, nowMs);
    else if (!AlreadySettled(f, open))
        Insert(f, std::move(open));
    return SettleOpenDraws(app, true);
}

void OpenBetSettlement(window::App& app, const Text& issue, const window::Form1::ClickedBet& bet)
{
    window::Form1& f = app.form;
    OpenBetOn(f, f.feedName, issue, bet, DueAtOfRunning(app, ClockOf(f, f.feedName)));
}

void ReopenSettlements(window::App& app, const std::vector<JournalBet>& bets)
{
    window::Form1& f = app.form;
    const LocalDateTime now = app.os.clock.now();
    for (const JournalBet& reopened : bets) {
        // Each lottery by its own clock: a bet on another lottery than the one the window starts
        // with books against that lottery's draw.
        const FeedClock clock = ClockOf(f, reopened.feed);
        const Text running = drawdata::RunningIssueId(clock.length, now);
        const Text drawn = drawdata::LatestIssueId(clock.length, now, 0).value_or(Text());
        if (reopened.issue > running)
            continue;
        // An older draw falls due at its own mark, already past: it is asked for at once, and
        // its wait for a draw that does not come counts from that mark, not from the restart.
        std::int64_t dueAtMs = DueAtOfIssue(reopened.issue, clock).value_or(0);
        if (reopened.issue == running) {
            dueAtMs = DueAtOfRunning(app, clock);
        } else if (reopened.issue == drawn) {
            // The draw just made falls due at its own mark.
            dueAtMs = drawdata::PeriodStartMs(clock.length, now) + clock.settleSeconds * 1000LL;
        }
        OpenBetOn(f, reopened.feed, reopened.issue, reopened.bet, dueAtMs);
    }
}

namespace {

/// An open draw of the window's lottery that holds the stage of the next bet now: another
/// lottery's bet moves its money, not this stage, and a draw without a bet that did not come, or
/// a bet given up, waits for nobody.
bool HoldsTheStage(const window::Form1& f, const OpenSettlement& o, std::int64_t nowMs)
{
    return o.feed == f.feedName && !o.givenUp && o.dueAtMs <= nowMs && (!o.failureShown || HoldsOurBet(f, o));
}

} // namespace

bool SettlementDue(const window::Form1& f, std::int64_t nowMs)
{
    return std::any_of(f.openSettlements.begin(), f.openSettlements.end(),
                       [&](const OpenSettlement& o) { return HoldsTheStage(f, o, nowMs); });
}

Text HeldByIssue(const window::Form1& f, std::int64_t nowMs)
{
    // The draw with our bet that holds the stage, as the backtest names it; else the draw that does.
    const auto holding = [&](bool withOurBet) {
        return std::find_if(f.openSettlements.begin(), f.openSettlements.end(), [&](const OpenSettlement& o) {
            return HoldsTheStage(f, o, nowMs) && (!withOurBet || HoldsOurBet(f, o));
        });
    };
    auto held = holding(true);
    if (held == f.openSettlements.end())
        held = holding(false);
    return held == f.openSettlements.end() ? Text() : held->issue;
}

void PassOverDrawsNotCome(window::App& app)
{
    window::Form1& f = app.form;
    // Inside a settlement (a tick run at its pump) the list is the settlement's: the draw waits
    // for the next preparation, or for the booking of a later draw.
    if (f.settling)
        return;
    // The next bet is prepared now with the stage as it stands: a draw without a bet of ours that
    // was asked for and has not come would, booked later, move the stage under a bet prepared
    // without it. It is passed over here, said once, and a document that comes later books
    // nothing. A draw behind an open bet waits: the preparation does not run while it is held.
    const std::int64_t nowMs = ToEpochMs(app.os.clock.now());
    std::vector<Text> passed;
    std::erase_if(f.openSettlements, [&](const OpenSettlement& o) {
        if (o.feed != f.feedName || HoldsOurBet(f, o) || !o.failureShown || o.dueAtMs > nowMs)
            return false;
        passed.push_back(o.issue);
        return true;
    });
    for (const Text& issue : passed)
        WriteStopLine(app, u" 第" + Right(issue, 4) + Text(kDrawPassedOver), false);
}

} // namespace tessaly::cycle
