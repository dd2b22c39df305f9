#pragma once
// Operator safety in run control: the stops of the safety rules, the stop hot key outside a
// bet entry, and the bet trigger's one bet per issue.

#include "base/text.h"
#include "safety/bet_journal.h"

#include <vector>

namespace tessaly::window {
struct App;
}

namespace tessaly::cycle {

/// A safety rule stopped the run: the stop procedure of the stop button, and the reason on top
/// of the records box with the date and time.
void SafetyStop(window::App& app, TextView reason);
/// The stop hot key, pressed while no entry runs: stops automatic mode as Cmdstop does.
void StopHotkey_Pressed(window::App& app);
/// After an entry was stopped part-way, before the next start or manual entry: a box asks the
/// user to clear the page's selected digits and returns once they click OK.
void ConfirmPageCleared(window::App& app);
/// The bet trigger's entry, for the issue now running: nothing when the journal already holds a
/// bet of this lottery for it; a safety stop ends the run.
void EnterBetOnce(window::App& app);
/// The manual entry (cmdtest): the user asks for one more bet, so the journal only records it;
/// a safety stop ends the run as above.
void EnterBetByHand(window::App& app);

/// The line of a bet cut off before the page's answer whose digits the page still shows selected.
inline constexpr TextView kRestoredBetNotTaken =
    u"期重启前的投注仍选在投注页面上,页面未收下这注,不记账,请先在投注页面上清除 ";
/// The line of an answer that the state folder would not keep: the next start asks again.
inline constexpr TextView kPageAnswerNotWritten = u" 投注页面的回应无法写入投注日志,下次启动时将再次询问 ";
/// The caption of the question about such a bet.
inline constexpr TextView kRestoredBetTitle = u"投注页面";
/// The question about a bet cut off before the page's answer, whose page cannot tell: the
/// issue's period, the row, the digits and the multiple typed.
[[nodiscard]] Text RestoredBetQuestion(const safety::JournalEntry& bet);

/// At start-up, before any bet is put back: every bet of `open` (the journal's bets still to be
/// settled) without the page's answer (cut off between its journal line and the look after its
/// bet button: a kill, a crash) is resolved once, and its page mark written. The window's lottery's
/// page, when its references and the screen can tell, still showing the bet's digits selected on
/// the bet's row has not taken it: NotTaken, and the user is told to clear the page. Otherwise
/// the user is asked, and nothing is booked until they answer: Yes books it as an unchecked bet,
/// No (or a box closed otherwise) marks it NotTaken. Returns the bets resolved as not taken.
std::vector<safety::JournalEntry> ResolveUnansweredBets(window::App& app,
                                                        const std::vector<safety::JournalEntry>& open);

} // namespace tessaly::cycle
