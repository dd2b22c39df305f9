// The window a run of zephrin-backtest replays from: a freshly started program's on the
// deterministic platform, set through its own handlers.
#include "cli/run_window.h"

#include "base/convert.h"
#include "drawdata/history.h"
#include "platform/sim/sim_platform.h"
#include "program/startup.h"
#include "settings/settings_file.h"
#include "stake/stake_sequence.h"
#include "window/app.h"
#include "window/catalogue.h"
#include "window/form1.h"

#include <array>
#include <memory>

namespace tessaly::cli {

namespace {

/// The window a run replays from: a freshly started program's, on the deterministic platform, so
/// that nothing of it reaches the outside world (its first fetch finds no service, and its
/// message boxes are recorded). Every setting goes through the window's own handlers.
struct RunWindow
{
    platform::sim::SimPlatform sim;
    window::Form1 form;
    window::Deployment deploy;
    window::App app{form, sim.services, deploy};
};

/// What the window said in message boxes from the `from`th on: the first line of each (a line
/// after it is the date of the sim's clock).
std::string MessagesFrom(const RunWindow& w, std::size_t from)
{
    std::string said;
    for (std::size_t i = from; i < w.sim.dialogs.messages.size(); ++i) {
        const Text& prompt = w.sim.dialogs.messages[i].prompt;
        said += (said.empty() ? "" : "; ") + ToUtf8(prompt.substr(0, prompt.find(kCrLf)));
    }
    return said;
}

/// The boxes a run reads that --set may fill, by their names in the window.
window::TextBox* SettableBox(window::Form1& f, const std::string& name)
{
    for (window::TextBox* box : {&f.Text5, &f.Tjiangjin, &f.Textshang, &f.Textxia, &f.Tyczq, &f.Txtcishu,
                                 &f.Tjiange, &f.Text6, &f.Tbts, &f.Tgua}) {
        if (ToUtf8(box->name()) == name)
            return box;
    }
    return nullptr;
}

// The money unit's label goes round its four units; a caption outside the cycle takes one more.
constexpr int kMoneyUnitTurns = 5;

/// NAME=VALUE put into the window as its user would: a box takes the value as a pasted text,
/// through its key filter, and its Change runs; the money unit is double-clicked round to it;
/// check boxes, option buttons and the position list are clicked. The problem when the window
/// cannot hold the value.
std::optional<std::string> SetInWindow(RunWindow& w, const std::string& name, const Text& value)
{
    window::Form1& f = w.form;
    if (window::TextBox* box = SettableBox(f, name)) {
        if (!box->takeEdit(value, static_cast<int>(value.size())))
            return name + " cannot hold \"" + ToUtf8(value) + "\": the window's box takes only \"" +
                   ToUtf8(box->keyFilter()) + "\"";
        // What the box holds is what a run reads: a value it cut at its length, or its Change
        // rewrote, would be replayed as another.
        if (box->text() != value) {
            if (box->maxLength() > 0 && value.size() > static_cast<std::size_t>(box->maxLength()))
                return name + " cannot hold \"" + ToUtf8(value) + "\": the window's box keeps " +
                       std::to_string(box->maxLength()) + " characters, \"" + ToUtf8(box->text()) + "\"";
            return name + " cannot hold \"" + ToUtf8(value) + "\": the window turns it into \"" +
                   ToUtf8(box->text()) + "\"";
        }
        return std::nullopt;
    }
    const std::optional<std::int16_t> number = ToInt16(value);
    const bool whole = number && FormatInt(*number) == value;
    if (name == "unit") {
        for (int turn = 0; whole && turn < kMoneyUnitTurns && f.unitDivisor != *number; ++turn)
            f.Label19.dblClick();
        if (!whole || f.unitDivisor != *number)
            return "unit " + ToUtf8(value) + " is none of 1 (元), 10 (角), 100 (分), 1000 (厘)";
        return std::nullopt;
    }
    if (name == "Combo1") {
        if (!whole || *number < 0 || *number > 4)
            return std::string("Combo1 is 0 (万位) .. 4 (个位)");
        f.Combo1.setListIndex(*number);
        return std::nullopt;
    }
    if (name == "Check2" || name == "Check3" || name == "Check4") {
        if (value != u"0" && value != u"1")
            return name + " is 0 (not ticked) or 1 (ticked)";
        (name == "Check2"   ? f.Check2
         : name == "Check3" ? f.Check3
                            : f.Check4)
            .setValue(value == u"1" ? 1 : 0);
        return std::nullopt;
    }
    if (name == "Option1") {
        if (!whole || *number < -1 || *number > 4)
            return std::string("Option1 is -1 (none) or 0 .. 4");
        if (*number < 0)
            f.Option1.forEach([](window::OptionButton& option) { option.setValue(false); });
        else
            f.Option1[static_cast<std::size_t>(*number)].setValue(true);
        return std::nullopt;
    }
    return "no window setting " + name;
}

/// The killed slots as the panel's clicks leave them: each slot whose state differs is clicked
/// once, so the number set follows the panel as it does in the window. The problem when the
/// panel took no click (no history has laid it out).
std::optional<std::string> SetKills(RunWindow& w, const std::array<bool, 10>& killed)
{
    window::Form1& f = w.form;
    for (std::size_t i = 0; i < killed.size(); ++i) {
        if (f.slotActive[i] == killed[i])
            f.Lb[i].click();
    }
    for (std::size_t i = 0; i < killed.size(); ++i) {
        if (f.slotActive[i] == killed[i])
            return std::string("the kill panel is not laid out: the store holds no draws before the range");
    }
    return std::nullopt;
}

} // namespace

WindowRules RulesOfFreshWindow(std::size_t lottery, const std::optional<SettingsFile>& file,
                               const std::vector<std::string>& sets, std::span<const backtest::Draw> history,
                               backtest::AfterStop afterStop)
{
    WindowRules result;
    auto refuse = [&result](std::string error) {
        result.error = std::move(error);
        return result;
    };
    if (lottery >= window::kLotteryCount)
        return refuse("there is no lottery " + std::to_string(lottery));
    // The settings file where the window looks for it.
    const auto w = std::make_unique<RunWindow>();
    program::WireForm(w->app);
    Text settingsPath;
    if (file) {
        settingsPath = w->sim.files.join(settings::SettingsDir(w->app),
                                         Text(window::LotteryCatalogue()[lottery].settingsFile));
        w->sim.files.contents[settingsPath] = file->bytes;
    }
    const std::size_t toldAtLoad = w->sim.dialogs.messages.size();
    program::SetUpFreshWindow(w->app, static_cast<std::int16_t>(lottery));
    // The window refuses a file too large or no text; its message names the file as it was given.
    if (file && w->sim.dialogs.messages.size() > toldAtLoad) {
        std::string said = MessagesFrom(*w, toldAtLoad);
        const std::string simPath = ToUtf8(settingsPath);
        for (std::size_t at = said.find(simPath); at != std::string::npos; at = said.find(simPath, at))
            said.replace(at, simPath.size(), file->name);
        return refuse(file->name + ": " + said);
    }

    // --set, in the order given, as the file's lines are: then the stake box's figures are worked
    // out once more, as the start-up does after the load, so that the stop-loss follows the last
    // sequence, digit count, multiple and unit whatever their order. A stop-loss given is typed
    // after that and kept. The kills wait for the history.
    std::optional<std::array<bool, 10>> killed;
    // A setting after which the window's boxes no longer give rules (an empty Text5, Txtcishu=1 2)
    // is the one refused, named.
    bool gaveRules = backtest::RulesFromForm(w->form, afterStop).rules.has_value();
    for (const bool lowerLimits : {false, true}) {
        if (lowerLimits)
            stake::Tbts_Change(w->app);
        for (const std::string& setting : sets) {
            const auto eq = setting.find('=');
            const std::string name = setting.substr(0, eq);
            const Text value = eq == std::string::npos ? Text() : FromUtf8(setting.substr(eq + 1));
            if ((name == "Textxia") != lowerLimits)
                continue;
            std::optional<std::string> problem;
            if (name == "kill") {
                killed.emplace();
                killed->fill(false);
                for (char16_t c : value) {
                    if (!IsAsciiDigit(c)) {
                        problem = "kill takes the killed slots as digits";
                        break;
                    }
                    (*killed)[static_cast<std::size_t>(c - u'0')] = true;
                }
            } else {
                problem = SetInWindow(*w, name, value);
            }
            if (problem)
                return refuse("--set " + setting + ": " + *problem);
            const backtest::RulesOrError now = backtest::RulesFromForm(w->form, afterStop);
            if (gaveRules && !now.rules)
                return refuse("--set " + setting + ": " + ToUtf8(now.error));
            gaveRules = now.rules.has_value();
        }
    }
    // The history before the range in the history box, counted as deep as Tjiange says, as the
    // history button leaves it; its statistics pass lays the kill panel out.
    window::Form1& form = w->form;
    const std::optional<std::int16_t> depth = ToInt16(form.Tjiange.text());
    if (!depth || *depth < 0)
        return refuse("Tjiange (the draws counted) holds no number");
    form.statWindow = *depth;
    {
        Text box;
        for (std::size_t k = history.size(); k-- > 0;)
            box +=
                drawdata::HistoryLine(history[k].issue, TextView(history[k].digits.data(), 5)) + Text(kCrLf);
        form.Ttj.setText(box);
    }
    if (killed) {
        const std::size_t toldAtKill = w->sim.dialogs.messages.size();
        if (const auto problem = SetKills(*w, *killed))
            return refuse("--set kill: " + *problem);
        // The window's warning (more kills than the digits bet leave room for) leaves them killed.
        if (w->sim.dialogs.messages.size() > toldAtKill)
            result.notices.push_back("--set kill: " + MessagesFrom(*w, toldAtKill));
    }
    backtest::RulesOrError fromForm = backtest::RulesFromForm(form, afterStop);
    if (!fromForm.rules)
        return refuse(ToUtf8(fromForm.error));
    result.rules = std::move(fromForm.rules);
    return result;
}

} // namespace tessaly::cli
