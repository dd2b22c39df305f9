#pragma once
// The window guard: the bet entry clicks only into the window the user calibrated. Saving the
// settings records the top-level window under the bet button's point (class and title) in a
// companion file beside the lottery's settings file ("shezhi.ini" has "shezhi.window"); the
// 19-line settings file itself never changes. Before every click of an entry the window at the
// click's point must be the recorded one, as at the bet button before the first.

#include "base/text.h"
#include "platform/window_probe.h"
#include "window/form1.h"

#include <optional>

namespace tessaly::window {
struct App;
}

namespace tessaly::safety {

inline constexpr TextView kGuardNotSavedNote = u" 投注窗口的记录无法保存,下次投注仍按上次保存的窗口检查 ";
inline constexpr TextView kGuardUnsetNote = u" 设置中没有投注窗口的记录(请重新保存设置),本次不检查投注窗口 ";

/// The companion file of a settings file name: its ".ini" ending replaced by ".window".
Text WindowGuardFileName(TextView settingsFileName);
/// The record's text ("class=...", "title=..." lines, CR LF) and its reading; a text without both
/// lines gives none, as a file saved before the guard existed.
Text FormatWindowGuard(const platform::TopWindow& window);
std::optional<platform::TopWindow> ParseWindowGuard(TextView text);

/// After a save: records the window at the bet button's point for the selected lottery. No point
/// or no window there records an empty companion, which checks nothing. False when the file
/// could not be written.
bool RecordWindowGuard(window::App& app, const std::optional<window::ScreenPoint>& betButton);

/// Before every click of an entry, and before its first at the bet button: empty when the click
/// may go (the window at `point` is the recorded one, or nothing is recorded), else the reason
/// to stop, which names the point by `pointName`.
Text CheckWindowGuard(window::App& app, const std::optional<window::ScreenPoint>& point,
                      TextView pointName = u"投注按钮");

} // namespace tessaly::safety
