#include "settings/settings_file.h"

#include "settings/registry.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <array>

namespace tessaly::settings {

namespace {

// Far above 19 lines of coordinates and a stake sequence, far below anything that could hurt.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

constexpr TextView kMissingFileMessage = u"配置文件不存在，请配置后重启本程序生效";
constexpr TextView kUnreadableFileMessage = u"配置文件无法读取（文件过大或不是文本），设置未改变：";
constexpr TextView kSaveFailedMessage = u"配置文件无法保存，原来的文件保持不变：";
constexpr TextView kNoKeyStoreMessage =
    u"无法访问系统密钥环，Key值只在本次运行中有效。为了安全，Key值不会以明文保存到任何文件。";

// The 19 lines of the file, in their order.
std::array<window::TextBox*, 19> FileControls(window::Form1& f)
{
    return {&f.Tww[0], &f.Tww[1],  &f.Tww[2],  &f.Tww[3], &f.Tww[4], &f.Tww[5], &f.Tww[6],
            &f.Tww[7], &f.Tww[8],  &f.Tww[9],  &f.Tbt,    &f.Tok,    &f.Twj,    &f.Tbts,
            &f.Text6,  &f.Tww[10], &f.Tww[11], &f.Texcha, &f.Twj1};
}

Text SettingsPath(window::App& app, const Text& fileName)
{
    return app.os.files.join(SettingsDir(app), fileName);
}

void Tell(window::App& app, TextView prompt, TextView title)
{
    app.os.dialogs.messageBox(Text(prompt), Text(title), platform::MessageIcon::Information);
}

bool IsText(const std::string& bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return false;
    // Invalid UTF-8 decodes to U+FFFD; a file that needs it is no text of ours.
    return FromUtf8(bytes).find(u'\uFFFD') == Text::npos;
}

} // namespace

Text SettingsDir(window::App& app)
{
    const Text programDir = app.os.files.programDir();
    if (app.os.files.isWritableDir(programDir))
        return programDir;
    return app.os.files.userConfigDir();
}

bool GetFileExists(window::App& app, const Text& path)
{
    return app.os.files.exists(path);
}

bool WriteTextFile(window::App& app, const Text& text, const Text& path)
{
    // The system's code page here is UTF-8; the digit-and-comma texts are plain ASCII.
    return app.os.files.replaceAtomically(path, ToUtf8(text + Text(kCrLf)));
}

std::optional<Text> ReadTextFile(window::App& app, const Text& path)
{
    const auto bytes = app.os.files.readAll(path, kMaxSettingsBytes);
    if (!bytes || !IsText(*bytes))
        return std::nullopt;
    return FromUtf8(*bytes);
}

void LoadSettings(window::App& app, const Text& fileName)
{
    window::Form1& f = app.form;
    const Text path = SettingsPath(app, fileName);
    if (!GetFileExists(app, path)) {
        for (std::size_t i = 0; i < 12; ++i)
            f.Tww[i].setText(u"");
        for (window::TextBox* box : {&f.Tbt, &f.Tok, &f.Texcha})
            box->setText(u"");
        Tell(app, kMissingFileMessage, f.Frame1.caption() + u"设置");
        return;
    }
    const auto text = ReadTextFile(app, path);
    if (!text) {
        Tell(app, Text(kUnreadableFileMessage) + path, f.Frame1.caption() + u"设置");
        return;
    }
    // Lines end in CR LF; a file edited into bare LF endings reads the same.
    std::vector<Text> items = Split(*text, u"\n");
    for (Text& item : items) {
        if (!item.empty() && item.back() == u'\r')
            item.pop_back();
    }
    // A shorter file fills what it has; the boxes after its last line keep their texts.
    const auto controls = FileControls(f);
    for (std::size_t i = 0; i < controls.size() && i < items.size(); ++i) {
        if (i + 1 == items.size() && items[i].empty())
            break; // the empty piece after the last line ending is no line
        controls[i]->setText(items[i]);
    }
    f.stakeSequenceText = f.Tbts.text();
    f.stakeSequence = f.Tbts.text().empty() ? std::vector<Text>{} : Split(f.Tbts.text(), u",");
}

void CmdSave_Click(window::App& app)
{
    window::Form1& f = app.form;
    std::vector<Text> lines;
    for (const window::TextBox* box : FileControls(f))
        lines.push_back(box->text());
    const Text path = SettingsPath(app, f.settingsFileName);
    if (!WriteTextFile(app, Join(lines, kCrLf), path))
        Tell(app, Text(kSaveFailedMessage) + path, f.Frame1.caption() + u"设置");

    const Text keyPath(kAccessKeyPath);
    const bool stored = CreateRegistryKey(app, RegistryRoot::CurrentUser, keyPath) &&
                        SetRegistryValue(app, RegistryRoot::CurrentUser, keyPath, Text(kAccessKeyValue),
                                         Trim(f.Txtkey.text()));
    if (!stored && !f.keyStoreWarned) {
        // The key stays in Txtkey for this run; there is no clear-text fallback.
        f.keyStoreWarned = true;
        Tell(app, kNoKeyStoreMessage, u"Tessaly");
    }
}

Text GetStoredAccessKey(window::App& app)
{
    return GetRegistryValue(app, RegistryRoot::CurrentUser, Text(kAccessKeyPath), Text(kAccessKeyValue));
}

void WireSettings(window::App& app)
{
    app.form.CmdSave.onClick = [&app] { CmdSave_Click(app); };
}

} // namespace tessaly::settings
