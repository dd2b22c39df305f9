/*
 * Opens web links in the user's handler, starts programs by full path and sounds a tone. Links are
 * checked and then passed to ShellExecuteW; programs go through CommandLine, which quotes each
 * argument, to CreateProcessW. The time service commands are only put together here, as data for a
 * caller to run. No call waits for a started program to end.
 */
#include "platform/win32/win32_shell.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

namespace {

// Only the text is folded, and only A to Z, so the prefix must be given in lower case.
bool StartsWithNoCase(const Text& text, TextView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

/// One argument as the C runtime's parser reads it back: quoted when it has blanks or quotes,
/// backslashes doubled only where they precede a quote.
void AppendQuoted(Text& line, const Text& argument)
{
    // An empty argument must be quoted as well, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == Text::npos) {
        line += argument;
        return;
    }
    line += u'"';
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // A backslash followed by a quote becomes three backslashes and the quote: two for the
        // backslash, one to escape the quote.
        if (c == u'"')
            line.append(backslashes * 2 + 1, u'\\');
        else
            line.append(backslashes, u'\\');
        backslashes = 0;
        line += c;
    }
    // Doubled because the closing quote follows: a trailing backslash left single would escape it.
    line.append(backslashes * 2, u'\\');
    line += u'"';
}

// "C:tool.exe" is not accepted, as it depends on the current folder of that drive.
bool IsFullPath(const Text& path)
{
    return (path.size() > 2 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
           StartsWithNoCase(path, u"\\\\");
}

} // namespace

bool Win32Shell::openUrl(const Text& url)
{
    if (!StartsWithNoCase(url, u"http://") && !StartsWithNoCase(url, u"https://"))
        return false;
    // The handler's command line quotes the link: a quote, a blank or a control character in it
    // would end the argument and start others.
    for (char16_t c : url)
        if (c <= u' ' || c == u'"' || c == 0x7f || (c >= 0x80 && c <= 0x9f))
            return false;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; lower ones are error codes.
    return result > 32;
}

Text Win32Shell::SystemProgram(const Text& name)
{
    wchar_t dir[MAX_PATH + 1]{};
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    // A result above the buffer size is the size needed, not a length. The empty text returned
    // then is refused by start().
    if (n == 0 || n > MAX_PATH)
        return {};
    return FromWide(std::wstring_view(dir, n)) + u"\\" + name;
}

Text Win32Shell::CommandLine(const Text& program, const std::vector<Text>& arguments)
{
    Text line;
    AppendQuoted(line, program);
    for (const Text& argument : arguments) {
        line += u' ';
        AppendQuoted(line, argument);
    }
    return line;
}

bool Win32Shell::start(const Text& program, const std::vector<Text>& arguments, WindowShow show)
{
    // A bare name would be looked up in the current folder first: never.
    if (!IsFullPath(program))
        return false;
    const std::wstring application = Wide(program);
    // Kept in a writable string because CreateProcessW may modify the command line in place.
    std::wstring line = Wide(CommandLine(program, arguments));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show == WindowShow::Hidden ? SW_HIDE : SW_SHOWMINNOACTIVE;
    const DWORD flags = show == WindowShow::Hidden ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &si, &pi))
        return false;
    // Closing the handles does not end the program; true means only that it was started.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

std::vector<ShellCommand> Win32Shell::timeServiceCommands() const
{
    // The order matters: a resync needs the service running.
    return {{SystemProgram(u"net.exe"), {u"start", u"w32time"}}, {SystemProgram(u"w32tm.exe"), {u"/resync"}}};
}

void Win32Sound::beep(int frequencyHz, int durationMs)
{
    // Blocks the calling thread until the tone ends.
    Beep(static_cast<DWORD>(frequencyHz), static_cast<DWORD>(durationMs));
}

} // namespace tessaly::platform::win32
