#include "settings/settings_file.h"

#include "base/convert.h"
#include "settings/registry.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

#include <array>

namespace tessaly::settings {

namespace {

constexpr TextView kMissingFileMessage = u"配置文件不存在，请配置后重启本程序生效";
constexpr TextView kUnreadableFileMessage =
    u"配置文件无法读取（文件过大或不是文本），坐标已清空，请配置后保存：";
constexpr TextView kLineBreakMessage = u" 含有换行，配置文件放不下它，设置未保存。请删除换行后再保存。";
constexpr TextView kNotTextMessage =
    u" 含有无法保存的字符（空字符或替换字符），配置文件放不下它，设置未保存。请删除后再保存。";
constexpr TextView kTooLargeMessage =
    u" 的内容过长，配置文件超过64KB将无法读取，设置未保存。请缩短后再保存。";
constexpr TextView kSaveFailedMessage = u"配置文件无法保存，原来的文件保持不变：";
constexpr TextView kNoKeyStoreMessage =
    u"无法访问系统密钥环，Key值只在本次运行中有效。为了安全，Key值不会以明文保存到任何文件。";
constexpr TextView kKeyUnreadMessage = u"系统密钥环没有及时应答，已保存的Key值未能读出。"
                                       u"在您输入新的Key值之前，保存设置不会改动已保存的Key值。";
constexpr TextView kKeyNotConfirmedMessage =
    u"系统密钥环没有及时应答，Key值尚未确认保存；密钥环应答后保存可能完成。";

// The 19 lines of the file, in their order.
std::array<window::TextBox*, 19> FileControls(window::Form1& f)
{
    return {&f.Tww[0], &f.Tww[1],  &f.Tww[2],  &f.Tww[3], &f.Tww[4], &f.Tww[5], &f.Tww[6],
            &f.Tww[7], &f.Tww[8],  &f.Tww[9],  &f.Tbt,    &f.Tok,    &f.Twj,    &f.Tbts,
            &f.Text6,  &f.Tww[10], &f.Tww[11], &f.Texcha, &f.Twj1};
}

// The other folder a settings file may be in: the user folder when saves go beside the
// program, the program folder when they go to the user folder.
Text OtherSettingsDir(window::App& app)
{
    const Text programDir = app.os.files.programDir();
    return SettingsDir(app) == programDir ? app.os.files.userConfigDir() : programDir;
}

// The box's design name, with its index for an array element: "Tww(3)", "Tbts".
Text BoxName(const window::TextBox& box)
{
    return box.index() < 0 ? box.name() : box.name() + u"(" + FormatInt(box.index()) + u")";
}

void EmptyCoordinates(window::Form1& f)
{
    for (std::size_t i = 0; i < 12; ++i)
        f.Tww[i].setText(u"");
    for (window::TextBox* box : {&f.Tbt, &f.Tok, &f.Texcha})
        box->setText(u"");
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

#ifndef TESSALY_INSTALLED_BINDIR
#define TESSALY_INSTALLED_BINDIR ""
#endif

bool StartsWith(TextView text, TextView prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// An installed program (in the folder the build installs to, or anywhere under /usr) keeps
// no files beside itself even when it may write there (root may write /usr/bin): they would
// outlive the package's removal and be one file for every user.
bool IsInstalledProgramDir(TextView dir)
{
    Text trimmed(dir);
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.pop_back();
    const Text installed = FromUtf8(TESSALY_INSTALLED_BINDIR);
    return (!installed.empty() && trimmed == installed) || trimmed == u"/usr" ||
           StartsWith(trimmed, u"/usr/");
}

} // namespace

Text SettingsDir(window::App& app)
{
    const Text programDir = app.os.files.programDir();
    if (!IsInstalledProgramDir(programDir) && app.os.files.isWritableDir(programDir))
        return programDir;
    return app.os.files.userConfigDir();
}

std::optional<Text> FindSettingsFile(window::App& app, const Text& fileName)
{
    for (const Text& dir : {SettingsDir(app), OtherSettingsDir(app)}) {
        if (dir.empty())
            continue;
        const Text path = app.os.files.join(dir, fileName);
        if (GetFileExists(app, path))
            return path;
    }
    return std::nullopt;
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
    if (!bytes)
        return std::nullopt;
    return SettingsFileText(*bytes);
}

std::optional<Text> SettingsFileText(const std::string& bytes)
{
    if (!IsText(bytes))
        return std::nullopt;
    Text text = FromUtf8(bytes);
    // A byte-order mark that an editor put in front is no part of the first line (nor is a
    // second one: the first box never holds one, so a save reads back the same).
    while (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    return text;
}

std::vector<Text> SettingsFileLines(TextView text)
{
    std::vector<Text> lines = Split(text, u"\n");
    for (Text& line : lines) {
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back(); // the empty piece after the last line ending is no line
    return lines;
}

void LoadSettings(window::App& app, const Text& fileName)
{
    window::Form1& f = app.form;
    const auto path = FindSettingsFile(app, fileName);
    if (!path) {
        EmptyCoordinates(f);
        Tell(app, kMissingFileMessage, f.Frame1.caption() + u"设置");
        return;
    }
    const auto text = ReadTextFile(app, *path);
    if (!text) {
        // Like a missing file: no coordinates of the previous lottery may stay to be clicked.
        EmptyCoordinates(f);
        Tell(app, Text(kUnreadableFileMessage) + *path, f.Frame1.caption() + u"设置");
        return;
    }
    // A shorter file fills what it has; the boxes after its last line keep their texts.
    const std::vector<Text> items = SettingsFileLines(*text);
    const auto controls = FileControls(f);
    for (std::size_t i = 0; i < controls.size() && i < items.size(); ++i)
        controls[i]->setText(items[i]);
    f.stakeSequenceText = f.Tbts.text();
    f.stakeSequence = f.Tbts.text().empty() ? std::vector<Text>{} : Split(f.Tbts.text(), u",");
}

void CmdSave_Click(window::App& app)
{
    window::Form1& f = app.form;
    std::vector<Text> lines;
    for (const window::TextBox* box : FileControls(f)) {
        // A line break would shift every later line of the file into the next box.
        if (box->text().find_first_of(u"\r\n") != Text::npos) {
            Tell(app, BoxName(*box) + Text(kLineBreakMessage), f.Frame1.caption() + u"设置");
            return;
        }
        // A NUL or U+FFFD makes the file no text to the load, which would then refuse it whole.
        if (!IsText(ToUtf8(box->text()))) {
            Tell(app, BoxName(*box) + Text(kNotTextMessage), f.Frame1.caption() + u"设置");
            return;
        }
        lines.push_back(box->text());
    }
    const Text fileText = Join(lines, kCrLf);
    if (ToUtf8(fileText + Text(kCrLf)).size() > kMaxSettingsBytes) {
        // Name the longest box: it is the one to shorten.
        const auto controls = FileControls(f);
        const window::TextBox* longest = controls[0];
        for (const window::TextBox* box : controls)
            if (ToUtf8(box->text()).size() > ToUtf8(longest->text()).size())
                longest = box;
        Tell(app, BoxName(*longest) + Text(kTooLargeMessage), f.Frame1.caption() + u"设置");
        return;
    }
    const Text path = app.os.files.join(SettingsDir(app), f.settingsFileName);
    if (!WriteTextFile(app, fileText, path))
        Tell(app, Text(kSaveFailedMessage) + path, f.Frame1.caption() + u"设置");

    // The key as it is stored: without white space of any kind around it (a pasted key often
    // brings a line ending or an ideographic blank along); a run sends the same trim.
    const Text key = TrimWhiteSpace(f.Txtkey.text());
    if (f.storedKeyUnread && key.empty())
        return; // the keyring did not answer at start-up: its key is unknown, not empty
    const Text keyPath(kAccessKeyPath);
    const platform::KeyWrite stored =
        CreateRegistryKey(app, RegistryRoot::CurrentUser, keyPath)
            ? SetRegistryValue(app, RegistryRoot::CurrentUser, keyPath, Text(kAccessKeyValue), key)
            : platform::KeyWrite::Failed;
    if (stored != platform::KeyWrite::Failed)
        f.storedKeyUnread = false;
    if (stored == platform::KeyWrite::NotConfirmed && !f.keyPendingWarned) {
        f.keyPendingWarned = true;
        Tell(app, kKeyNotConfirmedMessage, u"Tessaly");
    }
    if (stored == platform::KeyWrite::Failed && !f.keyStoreWarned) {
        // The key stays in Txtkey for this run; there is no clear-text fallback.
        f.keyStoreWarned = true;
        Tell(app, kNoKeyStoreMessage, u"Tessaly");
    }
}

Text GetStoredAccessKey(window::App& app)
{
    return GetRegistryValue(app, RegistryRoot::CurrentUser, Text(kAccessKeyPath), Text(kAccessKeyValue));
}

void RestoreAccessKey(window::App& app)
{
    window::Form1& f = app.form;
    const platform::KeyLookup stored =
        ReadRegistryValue(app, RegistryRoot::CurrentUser, Text(kAccessKeyPath), Text(kAccessKeyValue));
    f.storedKeyUnread = stored.answer == platform::KeyAnswer::NoAnswer;
    if (f.storedKeyUnread) {
        Tell(app, kKeyUnreadMessage, u"Tessaly");
        return;
    }
    f.Txtkey.setText(stored.text);
}

void WireSettings(window::App& app)
{
    app.form.CmdSave.onClick = [&app] { CmdSave_Click(app); };
}

} // namespace tessaly::settings
