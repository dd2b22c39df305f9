#include "safety/window_guard.h"

#include "settings/settings_file.h"
#include "stake/ledger.h"
#include "window/app.h"

namespace tessaly::safety {
namespace {

constexpr TextView kClassKey = u"class=";
constexpr TextView kTitleKey = u"title=";
/// The record holds this much of a class or title, so it always fits the size read back.
constexpr std::size_t kMaxNameChars = 512;
constexpr std::size_t kMaxRecordBytes = 8192;

/// A class or title as the record holds it: up to its first line break, at most kMaxNameChars
/// (never half a surrogate pair). The probed window is cut the same way before comparing.
Text Cut(const Text& t)
{
    Text out = t.substr(0, t.find_first_of(u"\r\n"));
    if (out.size() > kMaxNameChars) {
        out.resize(kMaxNameChars);
        if (out.back() >= 0xD800 && out.back() <= 0xDBFF)
            out.pop_back();
    }
    return out;
}

platform::TopWindow Cut(const platform::TopWindow& w)
{
    return platform::TopWindow{Cut(w.windowClass), Cut(w.title)};
}

Text GuardPath(window::App& app)
{
    return app.os.files.join(settings::SettingsDir(app), WindowGuardFileName(app.form.settingsFileName));
}

Text Describe(const platform::TopWindow& w)
{
    return u"\u201c" + w.title + u"\u201d(" + w.windowClass + u")";
}

} // namespace

Text WindowGuardFileName(TextView settingsFileName)
{
    Text name(settingsFileName);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, u".ini") == 0)
        name.resize(name.size() - 4);
    return name + u".window";
}

Text FormatWindowGuard(const platform::TopWindow& window)
{
    // A line break inside a title would split the record, and a long title could outgrow what
    // is read back: both are cut, and the check compares the probed window cut the same way.
    return Text(kClassKey) + Cut(window.windowClass) + u"\r\n" + Text(kTitleKey) + Cut(window.title) +
           u"\r\n";
}

std::optional<platform::TopWindow> ParseWindowGuard(TextView text)
{
    std::optional<Text> cls;
    std::optional<Text> title;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u"\r\n", start);
        if (end == TextView::npos)
            end = text.size();
        const TextView line = text.substr(start, end - start);
        if (line.starts_with(kClassKey))
            cls = Text(line.substr(kClassKey.size()));
        else if (line.starts_with(kTitleKey))
            title = Text(line.substr(kTitleKey.size()));
        start = end + 2;
    }
    if (!cls || !title || (cls->empty() && title->empty()))
        return std::nullopt;
    return platform::TopWindow{*cls, *title};
}

bool RecordWindowGuard(window::App& app, const std::optional<window::ScreenPoint>& betButton)
{
    std::optional<platform::TopWindow> found;
    if (betButton && app.os.probe.available())
        found = app.os.probe.topWindowAt(betButton->x, betButton->y);
    // A window with neither class nor title cannot be told from another: no record.
    if (found && found->windowClass.empty() && found->title.empty())
        found.reset();
    const Text text = found ? FormatWindowGuard(*found) : Text();
    return app.os.files.replaceAtomically(GuardPath(app), ToUtf8(text));
}

Text CheckWindowGuard(window::App& app, const std::optional<window::ScreenPoint>& point, TextView pointName)
{
    window::Form1& f = app.form;
    const Text path = GuardPath(app);
    std::optional<platform::TopWindow> recorded;
    if (app.os.files.exists(path)) {
        // A record that cannot be read, or reads as no record although it holds something, is
        // no proof of which window the user calibrated: the entry stops.
        const auto bytes = app.os.files.readAll(path, kMaxRecordBytes);
        if (!bytes)
            return u" 投注窗口的记录无法读取(" + path + u"),未投注,已停止自动投注 ";
        recorded = ParseWindowGuard(FromUtf8(*bytes));
        if (!recorded && !bytes->empty())
            return u" 投注窗口的记录已损坏(" + path + u"),请重新保存设置;未投注,已停止自动投注 ";
    }
    if (!recorded) {
        // Settings saved before the guard existed, or on a desktop that cannot tell: no check.
        if (!f.windowGuardUnsetTold) {
            f.windowGuardUnsetTold = true;
            stake::WriteRecordLine(f, Text(kGuardUnsetNote));
        }
        return {};
    }
    if (!point)
        return {}; // no point to click: the entry clicks nothing there anyway
    std::optional<platform::TopWindow> now = app.os.probe.topWindowAt(point->x, point->y);
    if (now)
        now = Cut(*now);
    const Text at(pointName);
    if (!now)
        return u" " + at + u"处没有窗口(应为" + Describe(*recorded) + u"),未投注,已停止自动投注 ";
    if (*now != *recorded)
        return u" " + at + u"处是" + Describe(*now) + u",不是保存设置时的" + Describe(*recorded) +
               u",未投注,已停止自动投注 ";
    return {};
}

} // namespace tessaly::safety
