// The replay. It runs in two passes:
//
// - The number set of every period, once per run: the statistics of the newest draws, the
//   panel and its refresh gates, the kill rank and the dynamic digit depend on the draws and
//   the window's settings only, never on the random pick nor on the ledger (the cycle fetches,
//   counts and refreshes whether or not bets are entered). So the pool the pick draws from at
//   each "0:15" mark is worked out once and shared by every seed.
// - The ledger, once per seed: at "0:15" the stake multiple and, after a hit or every Tyczq
//   misses, new digits drawn from the period's pool; at betMark the bet entered while betting
//   runs; at settleMark the hit test, the booking, the stake stage, the money, the record line
//   and the stop rules, in the settlement's order.
//
// The pick reseeds its generator from the clock before every digit, as the program does; the
// clock is the moment of the "0:15" tick (the tick phase of the timing).
#include "backtest/engine.h"

#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "automation/bet_entry.h"
#include "cycle/cycle_loop.h"
#include "cycle/stop_rules.h"
#include "drawdata/draw_client.h"
#include "drawdata/issue_clock.h"
#include "settlement/settlement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace tessaly::backtest {

namespace {

constexpr std::array<char16_t, 5> kPositionNames{u'万', u'千', u'百', u'十', u'个'};

/// The pools of all periods, flat: pool j is chars[offsets[j] .. offsets[j + 1]).
struct Pools
{
    std::vector<char> chars;
    std::vector<std::uint32_t> offsets;
    std::size_t size() const { return offsets.empty() ? 0 : offsets.size() - 1; }
};

/// The periods of a replay, one history line each: the stored history's draws, then every period
/// from the first replayed one on, with the draw the store has for it or none where the store has
/// a gap. The program's fetch of such a draw fails: its history gets the failure line, which
/// takes a line of the statistics' window and counts no digit.
struct Timeline
{
    std::vector<const Draw*> lines;
    std::size_t first = 0;            ///< the line of the first replayed period
    std::vector<std::int64_t> drawMs; ///< per replayed period: the moment its draw is made
    /// Per replayed period: the index of its stored draw, or of the last one before a gap.
    std::vector<std::size_t> drawIndex;
    std::size_t periods() const { return drawMs.size(); }
};

Timeline TimelineOf(const Rules& rules, std::span<const Draw> draws, std::size_t historyDraws)
{
    Timeline t;
    const std::size_t first = std::min(historyDraws, draws.size());
    t.first = first;
    t.lines.reserve(draws.size());
    t.drawMs.reserve(draws.size() - first);
    for (std::size_t k = 0; k < first; ++k)
        t.lines.push_back(&draws[k]);
    const std::int64_t periodMs = std::int64_t{std::max(1, rules.timing.periodMinutes)} * 60'000;
    for (std::size_t k = first; k < draws.size(); ++k) {
        const std::int64_t ms = ToEpochMs(draws[k].drawTime);
        // Every lottery draws around the clock: a step of more than one period is a gap.
        if (k > 0) {
            for (std::int64_t missing = ToEpochMs(draws[k - 1].drawTime) + periodMs; missing < ms;
                 missing += periodMs) {
                t.lines.push_back(nullptr);
                t.drawMs.push_back(missing);
                t.drawIndex.push_back(k - 1);
            }
        }
        t.lines.push_back(&draws[k]);
        t.drawMs.push_back(ms);
        t.drawIndex.push_back(k);
    }
    return t;
}

/// The analysis state the cycle carries from fetch to fetch.
class Analysis
{
public:
    Analysis(const Rules& rules, const Timeline& timeline)
        : rules_(rules), lines_(timeline.lines), newest_(timeline.first), numberSet_(rules.numberSet),
          fetchCount_(rules.fetchCount), killRank_(rules.killRank), tracked_(rules.trackedKillDigit),
          shown_(rules.dynamicShown)
    {
        for (int i = 0; i < 10; ++i)
            captions_[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + i);
        const std::size_t historyDraws = timeline.first;
        const std::size_t lines = std::min(historyDraws, analysis::kMaxHistoryLines);
        const std::size_t limit =
            rules.statWindow > 0 ? std::min<std::size_t>(static_cast<std::size_t>(rules.statWindow), lines)
                                 : lines;
        window_ =
            rules.statWindow > 0 ? static_cast<std::size_t>(rules.statWindow) : analysis::kMaxHistoryLines;
        window_ = std::min(window_, analysis::kMaxHistoryLines);
        // The counts of the draws in the window at the start: the newest `limit` of the history.
        for (std::size_t k = 0; k < limit; ++k)
            count(lines_[historyDraws - 1 - k], +1);
        inWindow_ = limit;
        if (historyDraws > 0)
            latest_ = lines_[historyDraws - 1];
    }

    /// The pool of the "0:15" mark: the number set's digit characters.
    void appendPool(Pools& pools) const
    {
        for (char16_t c : Trim(numberSet_)) {
            if (IsAsciiDigit(c))
                pools.chars.push_back(static_cast<char>(c));
        }
        pools.offsets.push_back(static_cast<std::uint32_t>(pools.chars.size()));
    }

    /// The draw-fetch mark of the next draw: history, statistics, panel, count, kill rank and
    /// dynamic digit.
    void fetch()
    {
        const Draw* draw = lines_[newest_];
        ++newest_;
        // The window slides: the new line comes in on top, the oldest counted one drops out.
        count(draw, +1);
        if (inWindow_ < window_)
            ++inWindow_;
        else
            count(lines_[newest_ - 1 - window_], -1);
        // The dynamic digit is read from the latest draw known.
        if (draw)
            latest_ = draw;
        refreshPanel();
        fetchCount_ = fetchCount_ == std::numeric_limits<std::int16_t>::max()
                          ? std::int16_t{0}
                          : static_cast<std::int16_t>(fetchCount_ + 1);
        trackKillRank();
        updateDynamicDigit(latest_);
        if (rules_.dynamicOn && !shown_.empty())
            numberSet_ = ReplaceAll(numberSet_, shown_, u"");
    }

    /// The "0:25" mark: the dynamic digit back into the number set, unless it is the tracked
    /// killed digit.
    void restore()
    {
        if (!rules_.dynamicOn || tracked_ == shown_)
            return;
        numberSet_ = analysis::DistinctDigits(analysis::SortDigits(numberSet_ + shown_));
    }

private:
    void count(const Draw* line, int delta)
    {
        if (!line)
            return;
        const Draw& draw = *line;
        // Without a bet position the program counts nothing new (and no settlement books).
        if (rules_.position < 0 || rules_.position > 4)
            return;
        const char16_t c = draw.digits[static_cast<std::size_t>(rules_.position)];
        if (IsAsciiDigit(c))
            counts_[static_cast<std::size_t>(c - u'0')] += delta;
    }

    /// The ranking cold to hot: the digits ordered by the text "count|digit", the order of the
    /// program's ranking entries (not numeric once a count has two digits).
    std::array<char16_t, 10> ranking() const
    {
        struct Key
        {
            std::array<char16_t, 8> text{};
            std::size_t size = 0;
            char16_t digit = 0;
        };
        std::array<Key, 10> keys;
        for (std::size_t d = 0; d < 10; ++d) {
            Key& k = keys[d];
            char buffer[8];
            int n = counts_[d];
            int len = 0;
            do {
                buffer[len++] = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n > 0);
            while (len > 0)
                k.text[k.size++] = static_cast<char16_t>(buffer[--len]);
            k.text[k.size++] = u'|';
            k.text[k.size++] = static_cast<char16_t>(u'0' + d);
            k.digit = static_cast<char16_t>(u'0' + d);
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            return std::lexicographical_compare(
                a.text.begin(), a.text.begin() + static_cast<std::ptrdiff_t>(a.size), b.text.begin(),
                b.text.begin() + static_cast<std::ptrdiff_t>(b.size));
        });
        std::array<char16_t, 10> out{};
        for (std::size_t i = 0; i < 10; ++i)
            out[i] = keys[i].digit;
        return out;
    }

    void refreshPanel()
    {
        coldToHot_ = ranking();
        if (rules_.machineSelect)
            captions_ = coldToHot_;
        else {
            for (std::size_t i = 0; i < 10; ++i)
                captions_[i] = static_cast<char16_t>(u'0' + i);
        }
        bool open = false;
        if (!rules_.refreshInterval || *rules_.refreshInterval == 0)
            open = true;
        else
            open = fetchCount_ % *rules_.refreshInterval == 0;
        const std::optional<std::int16_t> rank = ToInt16(killRank_);
        if (!rank || !rules_.positionGap)
            open = true;
        else if (static_cast<int>(*rank) > static_cast<int>(*rules_.positionGap) - 1)
            open = true;
        if (!open)
            return;
        Text collected;
        for (std::size_t i = 0; i < 10; ++i) {
            if (rules_.slotActive[i])
                collected += captions_[i];
        }
        numberSet_ = analysis::SortDigits(collected);
    }

    void trackKillRank()
    {
        if (!rules_.machineSelect)
            return;
        char16_t missing = 0;
        for (char16_t d = u'0'; d <= u'9' && missing == 0; ++d) {
            if (numberSet_.find(d) == Text::npos)
                missing = d;
        }
        if (missing == 0)
            return;
        for (std::size_t i = 0; i < 10; ++i) {
            if (coldToHot_[i] == missing) {
                killRank_ = Text(u" ") + FormatInt(static_cast<int>(i));
                tracked_ = Text(1, missing);
            }
        }
    }

    void updateDynamicDigit(const Draw* latest)
    {
        if (!rules_.dynamicOn) {
            dynamicDigit_.clear();
            shown_.clear();
            return;
        }
        shown_.clear();
        if (rules_.dynamicOption < 0 || rules_.dynamicOption > 4)
            return;
        if (!latest)
            return;
        dynamicDigit_ = Text(1, latest->digits[static_cast<std::size_t>(4 - rules_.dynamicOption)]);
        shown_ = dynamicDigit_;
    }

    const Rules& rules_;
    const std::vector<const Draw*>& lines_;
    std::size_t newest_; // the index of the next line to fetch
    const Draw* latest_ = nullptr;
    std::size_t window_;   // the draws counted at most
    std::size_t inWindow_; // the draws counted now
    std::array<int, 10> counts_{};
    std::array<char16_t, 10> coldToHot_{};
    std::array<char16_t, 10> captions_{};
    Text numberSet_;
    std::int16_t fetchCount_;
    Text killRank_;
    Text tracked_;
    Text shown_;
    Text dynamicDigit_;
};

/// The pool of every bet: bet j is prepared in replayed period j. A stop request ends the pass
/// within a few thousand periods, the pools unfinished: a caller that asked for the stop replays
/// nothing over them.
Pools PoolsOf(const Rules& rules, const Timeline& timeline, std::stop_token stop = {})
{
    constexpr std::size_t kDrawsBetweenStopChecks = 4096;
    Pools pools;
    pools.offsets.push_back(0);
    const std::size_t bets = timeline.periods();
    if (bets == 0)
        return pools;
    pools.chars.reserve(bets * 10);
    pools.offsets.reserve(bets + 1);
    Analysis analysis(rules, timeline);
    for (std::size_t j = 0; j < bets; ++j) {
        if (j % kDrawsBetweenStopChecks == 0 && stop.stop_requested())
            break;
        if (j > 0)
            analysis.fetch();
        analysis.appendPool(pools);
        analysis.restore();
    }
    return pools;
}

/// The money of a bet of d numbers at multiple 1, for d = 0 .. 10, worked out once per run.
using MoneyTable = std::array<settlement::BetMoney, 11>;

MoneyTable MoneyTableOf(const Rules& rules)
{
    MoneyTable table;
    for (std::int16_t d = 0; d <= 10; ++d)
        table[static_cast<std::size_t>(d)] = settlement::MoneyOf(rules.unitDivisor, rules.prize, d);
    return table;
}

Text DrawTimeText(const LocalDateTime& t)
{
    Text out;
    for (int v : {t.hour, t.minute, t.second}) {
        if (!out.empty())
            out += u':';
        out += static_cast<char16_t>(u'0' + v / 10);
        out += static_cast<char16_t>(u'0' + v % 10);
    }
    return out;
}

/// One seed's replay: the run state of the window's lottery, moved by the settlement's own
/// functions at the marks the cycle runs them.
class Replay
{
public:
    Replay(const Rules& rules, const Timeline& timeline, const Pools& pools, const MoneyTable& money,
           std::uint64_t seed, const ReplayOptions& options)
        : r_(rules), timeline_(timeline), pools_(pools), money_(money), options_(options), random_(seed)
    {
        result_.seed = seed;
        run_.missTrail = rules.missTrail;
        periodMs_ = std::int64_t{rules.timing.periodMinutes} * 60'000;
        // The stake multiple of the first bet: the first stage's entry.
        if (const std::optional<std::int16_t> first = settlement::StageMultiple(0, rules.stakeSequence))
            run_.stakeMultiple = *first;
        // Text5 as the profit label reads it: a settlement fails without it.
        baseInt16_ = ToInt16(rules.baseMultiplier.toText());
    }

    SeedResult run()
    {
        const std::size_t bets = std::min(pools_.size(), timeline_.periods());
        for (std::size_t j = 0; j < bets && !ended_; ++j) {
            current_ = j;
            const std::int64_t drawMs = timeline_.drawMs[j];
            const std::int64_t periodStartMs = drawMs - periodMs_;
            // The start button, clicked again after the wait (before this period's betMark).
            if (!run_.running && restartAt_ && *restartAt_ == j) {
                run_.running = true;
                run_.winCountAtStart = run_.winCount;
                restartAt_.reset();
            }
            // While a bet's draw has not come the stage is not known: no new bet is prepared,
            // and the bet trigger says which draw it waits for. A bet prepared passes over the
            // draws without a bet of ours that have not come: the stage it takes is without them.
            if (!held_) {
                const std::int64_t prepareMs =
                    periodStartMs + r_.timing.prepareSecond * 1000LL + r_.timing.tickPhaseMs;
                passOver(j, prepareMs);
                prepare(j, prepareMs);
            }
            betOnIt_ = false;
            const std::int64_t betMs = periodStartMs + r_.timing.betSecond * 1000LL + r_.timing.tickPhaseMs;
            if (run_.running && held_)
                line(betMs, u" 第" + Right(issueOf(held_->period), 4) + Text(cycle::kBetHeldForOpenDraw),
                     false);
            else if (run_.running)
                enter(betMs);
            settlePeriod(j, drawMs + r_.timing.settleSecond * 1000LL + r_.timing.tickPhaseMs);
            // The curve ends at the last booking, also of a seed whose run ended there.
            if (options_.equityEvery > 0 && (j % options_.equityEvery == 0 || j + 1 == bets || ended_))
                result_.equity.push_back({timeline_.drawIndex[j], run_.profit.toDouble()});
        }
        result_.finalProfit = run_.profit;
        result_.ended = ended_;
        return std::move(result_);
    }

private:
    void prepare(std::size_t j, std::int64_t nowMs)
    {
        text4_ = run_.stakeMultiple;
        stageAtBet_ = run_.missStreak;
        // As the "0:15" mark reads Tyczq: no positive number counts as 1.
        const std::int16_t period = r_.refreshPeriod > 0 ? r_.refreshPeriod : std::int16_t{1};
        if (run_.missStreak % period != 0)
            return;
        // The pick: count different digits of the pool, each drawn over the positions whose
        // digit is not taken yet, the generator reseeded before each one.
        const char* pool = pools_.chars.data() + pools_.offsets[j];
        const std::size_t poolSize = pools_.offsets[j + 1] - pools_.offsets[j];
        std::array<char, 32> positions{};
        std::size_t n = 0;
        // A pool longer than the positions kept is cut: the number set holds distinct digits.
        for (std::size_t i = 0; i < poolSize && n < positions.size(); ++i)
            positions[n++] = pool[i];
        std::array<char, 10> accepted{};
        std::size_t taken = 0;
        for (std::int16_t k = 0; k < r_.digitCount && n > 0 && taken < accepted.size(); ++k) {
            random_.reseed(nowMs);
            const double value = random_.next();
            const auto p = std::min(
                static_cast<std::size_t>(std::floor(std::clamp(value, 0.0, 1.0) * static_cast<double>(n))),
                n - 1);
            const char digit = positions[p];
            accepted[taken++] = digit;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (positions[i] != digit)
                    positions[kept++] = positions[i];
            }
            n = kept;
        }
        // The digits taken are distinct: their mask, read from 0 to 9, is their sorted text.
        betMask_ = 0;
        betCount_ = static_cast<std::int16_t>(taken);
        for (std::size_t i = 0; i < taken; ++i)
            betMask_ |= 1u << (accepted[i] - '0');
        betText_.clear();
        for (char16_t d = 0; d < 10; ++d) {
            if (betMask_ & (1u << d))
                betText_ += static_cast<char16_t>(u'0' + d);
        }
    }

    /// What the settlement's functions give for a stake (Text4) at the run's unit multiplier
    /// (Text5), kept for the few stakes of the sequence's stages.
    struct StakeTerms
    {
        std::int16_t stake = 0;
        bool known = false;
        settlement::Admission withDigits = settlement::Admission::Enter;
        settlement::Admission withoutDigits = settlement::Admission::Enter;
        std::optional<settlement::StakeFigures> placed;
        std::optional<settlement::StakeFigures> notPlaced;
    };

    const StakeTerms& termsOf(std::int16_t stake)
    {
        StakeTerms& terms = terms_[static_cast<std::uint16_t>(stake) % terms_.size()];
        if (!terms.known || terms.stake != stake) {
            const Decimal text4 = Decimal::FromInt(stake);
            terms.stake = stake;
            terms.known = true;
            terms.withDigits = settlement::AdmitBet(text4, r_.baseMultiplier, 1);
            terms.withoutDigits = settlement::AdmitBet(text4, r_.baseMultiplier, 0);
            terms.placed = settlement::StakeFiguresOf(text4, r_.baseMultiplier, true);
            terms.notPlaced = settlement::StakeFiguresOf(text4, r_.baseMultiplier, false);
        }
        return terms;
    }

    /// The bet entry at betMark: the bet goes in as admitted, or the entry stops automatic mode
    /// and names the box, or (a zero stake) nothing is entered.
    void enter(std::int64_t nowMs)
    {
        const StakeTerms& terms = termsOf(text4_);
        const settlement::Admission admission = betCount_ > 0 ? terms.withDigits : terms.withoutDigits;
        switch (admission) {
        case settlement::Admission::Enter:
            betOnIt_ = true;
            ++result_.betsPlaced;
            result_.highestStage = std::max<std::int32_t>(result_.highestStage, stageAtBet_);
            return;
        case settlement::Admission::NoStake:
            return;
        case settlement::Admission::NoMultiple:
        case settlement::Admission::NoDigit:
            ++result_.settlementFailures;
            run_.running = false;
            line(nowMs + automation::kAdmissionAfterMs, settlement::AdmissionStopReason(admission), true);
            afterStop();
            return;
        }
    }

    /// The settlement mark of period j. A draw the store does not have never comes: without a
    /// bet of ours it is given up and holds nothing; with one it holds the bets and the draws
    /// after it until it has waited kOpenDrawStopPeriods periods, when automatic mode stops, it
    /// is given up (it books nothing) and the draws held behind it book at once.
    void settlePeriod(std::size_t j, std::int64_t nowMs)
    {
        const Draw* draw = timeline_.lines[timeline_.first + j];
        if (!held_ && draw) {
            settle(*draw, nowMs);
            return;
        }
        if (!held_) {
            // Not known: the failure text, in place of the record line.
            lineAsIs(drawdata::kFetchErrorText);
            if (betOnIt_)
                held_ = Held{j, timeline_.drawMs[j] + r_.timing.settleSecond * 1000LL, {}};
            else
                passedOver_.push_back(j);
            return;
        }
        // Behind the draw that did not come: stopped at the tick it has waited long enough,
        // before this period's own settlement is opened.
        if (nowMs - held_->dueMs >= cycle::kOpenDrawStopPeriods * periodMs_) {
            ++result_.settlementFailures;
            line(nowMs, u" 第" + Right(issueOf(held_->period), 4) + Text(cycle::kStopOpenDraw), true);
            run_.running = false;
            afterStop();
            std::vector<std::size_t> behind = std::move(held_->behind);
            held_.reset();
            behind.push_back(j);
            std::optional<std::size_t> booked;
            for (const std::size_t k : behind) {
                if (const Draw* known = timeline_.lines[timeline_.first + k]) {
                    settle(*known, nowMs);
                    booked = k;
                    continue;
                }
                if (k == j)
                    lineAsIs(drawdata::kFetchErrorText);
                passedOver_.push_back(k);
            }
            // At the window's next tick, those older than the last draw booked.
            if (booked)
                passOver(*booked, nowMs + 1000);
            return;
        }
        held_->behind.push_back(j);
        lineAsIs(drawdata::kFetchErrorText);
    }

    /// The draws without a bet of ours older than period `before` that have not come: passed
    /// over, each said once, at `atMs`.
    void passOver(std::size_t before, std::int64_t atMs)
    {
        if (passedOver_.empty() || passedOver_.front() >= before)
            return;
        std::size_t said = 0;
        for (; said < passedOver_.size() && passedOver_[said] < before; ++said)
            line(atMs, u" 第" + Right(issueOf(passedOver_[said]), 4) + Text(cycle::kDrawPassedOver), false);
        passedOver_.erase(passedOver_.begin(), passedOver_.begin() + static_cast<std::ptrdiff_t>(said));
    }

    /// The issue of replayed period j: the stored draw's, or the one the clock gives a gap.
    Text issueOf(std::size_t j) const
    {
        if (const Draw* draw = timeline_.lines[timeline_.first + j])
            return draw->issue;
        const LocalDateTime at = FromEpochMs(timeline_.drawMs[j] + 1000);
        const int perDay = 1440 / std::max(1, r_.timing.periodMinutes);
        return drawdata::LatestIssueId(drawdata::PeriodLength{r_.timing.periodMinutes, perDay}, at, 0)
            .value_or(Text());
    }

    void settle(const Draw& draw, std::int64_t nowMs)
    {
        // No bet position: the settlement fails before it books anything.
        if (r_.position < 0 || r_.position > 4)
            return fail(nowMs);
        const char16_t drawn = draw.digits[static_cast<std::size_t>(r_.position)];
        const bool hit = settlement::Hits(betMask_, drawn);
        settlement::CountDraw(run_, hit);
        result_.longestMissStreak = std::max<std::int32_t>(result_.longestMissStreak, run_.missStreak);
        const std::size_t entries = r_.stakeSequence.size();
        const bool runOut = settlement::StagePastTheEnd(run_.missStreak, entries);
        // The money and the record line come before the stake stage of the next bet.
        const std::optional<settlement::StakeFigures>& figures =
            betOnIt_ ? termsOf(text4_).placed : termsOf(text4_).notPlaced;
        if (!figures)
            return fail(nowMs);
        const std::int16_t digits = betCount_;
        if (digits < 0 || digits > 10)
            return fail(nowMs);
        const std::optional<Decimal> amount =
            settlement::AmountOf(money_[static_cast<std::size_t>(digits)], hit, *figures);
        if (!amount)
            return fail(nowMs);
        const std::optional<Decimal> profit = settlement::ProfitAfter(run_.profit, hit, *amount);
        if (!profit)
            return fail(nowMs);
        run_.profit = *profit;
        track(draw);
        if (figures->flag == 1) {
            if (hit)
                ++result_.hits;
            else
                ++result_.misses;
        }
        if (options_.keepRecordLines)
            result_.recordLines.push_back(recordLine(draw, hit, *figures, *amount));
        // The profit label's equivalent: no whole Text5, or a bet of no numbers, fails here,
        // after the booking.
        if (!baseInt16_ || *baseInt16_ == 0 || digits == 0)
            return fail(nowMs);
        // The stage of the next bet: an entry without a number stops betting, the bet booked.
        if (!runOut) {
            const std::optional<std::int16_t> multiple =
                settlement::StageMultiple(run_.missStreak, r_.stakeSequence);
            if (!multiple) {
                line(nowMs, settlement::StageWithoutNumberLine(run_.missStreak), true);
                return fail(nowMs);
            }
            run_.stakeMultiple = *multiple;
        }
        if (runOut && settlement::SequenceRunsOut(hit, run_.missStreak, entries)) {
            ++result_.sequenceRunOuts;
            line(nowMs, settlement::kSequenceRunOut, true);
        }
        // A draw the page got no bet on runs no stop rule.
        if (!betOnIt_)
            return;
        if (hit) {
            settlement::CountWin(run_.winCount);
            afterHit(nowMs);
        } else {
            afterMiss(nowMs, drawn);
        }
    }

    void afterHit(std::int64_t nowMs)
    {
        if (settlement::ReachesUpperLimit(run_.profit, r_.upperLimit))
            stop(nowMs, StopReason::UpperLimit, settlement::kStopUpperLimit, true);
        if (settlement::WinsToGo(run_.winCount, run_.winCountAtStart, r_.plannedWins) <= 0)
            stop(nowMs, StopReason::PlannedCount, settlement::kStopPlannedCount, false);
        run_.missTrail.clear();
    }

    void afterMiss(std::int64_t nowMs, char16_t drawn)
    {
        if (settlement::ReachesLowerLimit(run_.profit, r_.lowerLimit))
            stop(nowMs, StopReason::LowerLimit, settlement::kStopLowerLimit, true);
        run_.missTrail += drawn;
        if (!r_.sameNumberStops)
            return;
        switch (settlement::SameNumberRule(run_.missTrail)) {
        case settlement::SameNumber::StakeBack:
            ++result_.stops[static_cast<std::size_t>(StopReason::TwoRepeatsStakeBack)];
            line(nowMs, settlement::kTwoRepeatsStakeBack, true);
            if (!settlement::StakeBack(run_.hitStreak, run_.missStreak, run_.stakeMultiple, r_.stakeSequence))
                return fail(nowMs);
            break;
        case settlement::SameNumber::ThreeRepeats:
            stop(nowMs, StopReason::ThreeRepeats, settlement::kStopThreeRepeats, true);
            break;
        case settlement::SameNumber::TwoTwoPattern:
            stop(nowMs, StopReason::TwoTwoPattern, settlement::kStopTwoTwoPattern, true);
            break;
        case settlement::SameNumber::None:
            break;
        }
    }

    void stop(std::int64_t nowMs, StopReason reason, TextView message, bool withDate)
    {
        ++result_.stops[static_cast<std::size_t>(reason)];
        const bool wasRunning = run_.running;
        run_.running = false;
        line(nowMs, message, withDate);
        if (wasRunning)
            afterStop();
    }

    /// A settlement that fails: in automatic mode betting stops with its line, as a stop rule
    /// stops it (what follows is the after-stop setting: the user who closes the box restarts
    /// or not). Outside automatic mode only its box shows.
    void fail(std::int64_t nowMs)
    {
        ++result_.settlementFailures;
        if (!run_.running)
            return;
        run_.running = false;
        line(nowMs, cycle::kStopSettlementFailed, true);
        afterStop();
    }

    /// Betting stopped: the run ends, or the start button is clicked again after the wait.
    void afterStop()
    {
        if (r_.afterStop.kind == AfterStop::Kind::End)
            ended_ = true;
        else
            restartAt_ = current_ + 1 + static_cast<std::size_t>(std::max(0, r_.afterStop.waitPeriods));
    }

    void lineAsIs(TextView text)
    {
        if (options_.keepRecordLines)
            result_.recordLines.emplace_back(text);
    }

    void line(std::int64_t nowMs, TextView message, bool withDate)
    {
        if (!options_.keepRecordLines)
            return;
        const LocalDateTime now = FromEpochMs(nowMs);
        Text text = FormatTimeOfDay(now) + Text(message);
        if (withDate)
            text += FormatDateTime(now);
        result_.recordLines.push_back(std::move(text));
    }

    Text recordLine(const Draw& draw, bool hit, const settlement::StakeFigures& figures,
                    const Decimal& amount) const
    {
        const Text time = DrawTimeText(draw.drawTime);
        const TextView digits(draw.digits.data(), draw.digits.size());
        const TextView row(&kPositionNames[static_cast<std::size_t>(r_.position)], 1);
        return settlement::RecordLine({draw.issue, time, digits}, hit, hit ? run_.hitStreak : run_.missStreak,
                                      figures, amount.toDouble(), betText_, row);
    }

    void track(const Draw& draw)
    {
        const Decimal& profit = run_.profit;
        if (profit.compare(peak_) > 0)
            peak_ = profit;
        if (profit.compare(result_.lowestProfit) < 0)
            result_.lowestProfit = profit;
        if (const std::optional<Decimal> drawdown = peak_.minus(profit);
            drawdown && drawdown->compare(result_.maxDrawdown) > 0) {
            result_.maxDrawdown = *drawdown;
            result_.maxDrawdownIssue = draw.issue;
            result_.maxDrawdownTime = draw.drawTime;
        }
    }

    const Rules& r_;
    const Timeline& timeline_;
    const Pools& pools_;
    const MoneyTable& money_;
    const ReplayOptions& options_;
    PickRandom random_;
    SeedResult result_;
    std::int64_t periodMs_ = 60'000;
    std::optional<std::int16_t> baseInt16_;

    settlement::RunState run_;
    std::array<StakeTerms, 64> terms_{};
    // The bet of the period as the "0:15" mark prepared it.
    std::int16_t text4_ = 0;
    std::int16_t stageAtBet_ = 0;
    std::uint32_t betMask_ = 0;
    std::int16_t betCount_ = 0;
    Text betText_;
    /// The page got this period's bet.
    bool betOnIt_ = false;
    /// A bet's draw that has not come, and the periods settled behind it.
    struct Held
    {
        std::size_t period;
        std::int64_t dueMs;
        std::vector<std::size_t> behind;
    };
    std::optional<Held> held_;
    /// Draws without a bet of ours the store lacks, in order, until the next bet is prepared or a
    /// later draw is booked.
    std::vector<std::size_t> passedOver_;
    Decimal peak_;
    bool ended_ = false;
    std::optional<std::size_t> restartAt_;
    std::size_t current_ = 0; // the bet being replayed
};

/// Counts the seeds done over a whole run (a sweep is one run) and tells the caller.
class ProgressCounter
{
public:
    ProgressCounter(const Progress& progress, std::size_t total) : progress_(progress), total_(total) {}
    void oneDone()
    {
        std::lock_guard lock(mutex_);
        ++done_;
        if (progress_)
            progress_(done_, total_);
    }

private:
    const Progress& progress_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::mutex mutex_;
};

unsigned ThreadCount(unsigned asked, std::size_t seeds)
{
    unsigned n = asked > 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(n, std::max<std::size_t>(seeds, 1)));
}

/// Replays the seeds on a pool of threads, each taking the next seed not yet taken; every
/// result lands at its seed's index, so the order of finishing does not matter.
std::vector<SeedResult> RunPrepared(const Rules& rules, const Timeline& timeline, const Pools& pools,
                                    const MoneyTable& money, std::span<const std::uint64_t> seeds,
                                    const RunOptions& options, ProgressCounter& progress)
{
    std::vector<SeedResult> results(seeds.size());
    std::vector<char> done(seeds.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            if (options.stop.stop_requested())
                return;
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= seeds.size())
                return;
            results[i] = Replay(rules, timeline, pools, money, seeds[i], options.replay).run();
            done[i] = 1;
            progress.oneDone();
        }
    };
    const unsigned threads = ThreadCount(options.threads, seeds.size());
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work);
    }
    // A stopped run gives the seeds it finished, in their order.
    if (options.stop.stop_requested()) {
        std::vector<SeedResult> finished;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (done[i])
                finished.push_back(std::move(results[i]));
        }
        return finished;
    }
    return results;
}

} // namespace

SeedResult ReplaySeed(const Rules& rules, std::span<const Draw> draws, std::size_t historyDraws,
                      std::uint64_t seed, const ReplayOptions& options)
{
    const Timeline timeline = TimelineOf(rules, draws, historyDraws);
    const Pools pools = PoolsOf(rules, timeline);
    const MoneyTable money = MoneyTableOf(rules);
    return Replay(rules, timeline, pools, money, seed, options).run();
}

std::vector<SeedResult> ReplaySeeds(const Rules& rules, std::span<const Draw> draws, std::size_t historyDraws,
                                    std::span<const std::uint64_t> seeds, const RunOptions& options)
{
    const Timeline timeline = TimelineOf(rules, draws, historyDraws);
    const Pools pools = PoolsOf(rules, timeline, options.stop);
    if (options.stop.stop_requested())
        return {};
    const MoneyTable money = MoneyTableOf(rules);
    ProgressCounter progress(options.progress, seeds.size());
    return RunPrepared(rules, timeline, pools, money, seeds, options, progress);
}

std::vector<std::uint64_t> SeedRange(std::uint64_t first, std::size_t count)
{
    std::vector<std::uint64_t> seeds(count);
    for (std::size_t i = 0; i < count; ++i)
        seeds[i] = first + i;
    return seeds;
}

Percentiles PercentilesOf(std::vector<double> values)
{
    Percentiles p;
    if (values.empty())
        return p;
    std::sort(values.begin(), values.end());
    const auto at = [&values](double percent) {
        // Nearest rank: the smallest value with at least `percent` % of the values at or below it.
        const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
        const std::size_t index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
        return values[std::min(index, values.size() - 1)];
    };
    p.p5 = at(5);
    p.p25 = at(25);
    p.p50 = at(50);
    p.p75 = at(75);
    p.p95 = at(95);
    return p;
}

Summary Summarise(std::span<const SeedResult> results)
{
    Summary s;
    s.seeds = results.size();
    if (results.empty())
        return s;
    std::vector<double> profits;
    std::vector<double> drawdowns;
    std::vector<double> needed;
    std::size_t stoppedAtLoss = 0;
    double sum = 0;
    for (const SeedResult& r : results) {
        profits.push_back(r.finalProfit.toDouble());
        drawdowns.push_back(r.maxDrawdown.toDouble());
        needed.push_back(-r.lowestProfit.toDouble());
        sum += r.finalProfit.toDouble();
        if (r.stops[static_cast<std::size_t>(StopReason::LowerLimit)] > 0)
            ++stoppedAtLoss;
    }
    s.profit = PercentilesOf(std::move(profits));
    s.drawdown = PercentilesOf(std::move(drawdowns));
    s.bankrollFor95 = PercentilesOf(std::move(needed)).p95;
    s.stopLossShare = static_cast<double>(stoppedAtLoss) / static_cast<double>(results.size());
    s.meanProfit = sum / static_cast<double>(results.size());
    return s;
}

std::vector<SweepRow> Sweep(const Rules& base, const SweepGrid& grid, std::span<const Draw> draws,
                            std::size_t historyDraws, std::span<const std::uint64_t> seeds,
                            const RunOptions& options)
{
    // The grid changes only the stake plan, the digit count and the refresh period, none of
    // which the number set depends on: one analysis serves every row.
    const Timeline timeline = TimelineOf(base, draws, historyDraws);
    const Pools pools = PoolsOf(base, timeline, options.stop);
    if (options.stop.stop_requested())
        return {};
    const MoneyTable money = MoneyTableOf(base);
    const std::size_t points =
        grid.stakeSequences.size() * grid.digitCounts.size() * grid.refreshPeriods.size();
    ProgressCounter progress(options.progress, points * seeds.size());
    RunOptions lean = options;
    lean.replay.keepRecordLines = false;
    std::vector<SweepRow> rows;
    rows.reserve(points);
    for (const Text& sequence : grid.stakeSequences) {
        for (std::int16_t digits : grid.digitCounts) {
            for (std::int16_t period : grid.refreshPeriods) {
                if (options.stop.stop_requested())
                    return rows;
                Rules rules = base;
                rules.stakeSequence = SplitStakeSequence(sequence);
                rules.digitCount = digits;
                // As the "0:15" mark reads Tyczq: no positive number counts as 1.
                rules.refreshPeriod = period > 0 ? period : std::int16_t{1};
                if (!grid.keepLowerLimit) {
                    if (const std::optional<Decimal> lower = SequenceLowerLimit(rules))
                        rules.lowerLimit = *lower;
                }
                const std::vector<SeedResult> results =
                    RunPrepared(rules, timeline, pools, money, seeds, lean, progress);
                rows.push_back({sequence, digits, rules.refreshPeriod, Summarise(results)});
            }
        }
    }
    return rows;
}

} // namespace tessaly::backtest
