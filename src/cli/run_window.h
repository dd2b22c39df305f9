#pragma once
// The window a run of zephrin-backtest replays from: a freshly started program's, set as its
// user sets it, whose rules the engine then replays.

#include "backtest/rules.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessaly::cli {

/// A settings file as given on the command line: its name (for messages) and its bytes.
struct SettingsFile
{
    std::string name;
    std::string bytes;
};

struct WindowRules
{
    std::optional<backtest::Rules> rules;
    std::string error;                ///< why there are no rules: what the window could not take
    std::vector<std::string> notices; ///< what the window said that does not stop the run
};

/// The rules of the window of a freshly started program (the start-up's own defaults) with
/// catalogue row `lottery` selected and `file` loaded as its settings file, once each `sets`
/// entry (NAME=VALUE) is put in as the user puts it: a box takes its value through its key
/// filter and runs its Change, the money unit and the check boxes are clicked. Then `history`
/// (oldest first) goes into the history box, and the kill slots of "kill=DIGITS" are clicked on
/// the panel it lays out. A value the window cannot hold is refused, naming the setting.
[[nodiscard]] WindowRules RulesOfFreshWindow(std::size_t lottery, const std::optional<SettingsFile>& file,
                                             const std::vector<std::string>& sets,
                                             std::span<const backtest::Draw> history,
                                             backtest::AfterStop afterStop);

} // namespace tessaly::cli
