#pragma once
// Web pages through the shell, fixed commands as new processes, and the beep, on Windows.

#include "platform/shell.h"
#include "platform/sound.h"

#include <vector>

namespace tessaly::platform::win32 {

class Win32Shell final : public Shell
{
public:
    /// http and https addresses only, opened by the default browser (ShellExecuteW); nothing
    /// else (a file, a program, another scheme) is handed to the shell, nor a link with a
    /// quote, a blank or a control character (the handler's command line would split it).
    bool openUrl(const Text& url) override;
    /// `program` must be a full path; the arguments are quoted one by one into the command line
    /// as the C runtime splits it again, and no command interpreter parses it.
    bool start(const Text& program, const std::vector<Text>& arguments, WindowShow show) override;
    /// "net start w32time", then "w32tm /resync", both from the system folder.
    std::vector<ShellCommand> timeServiceCommands() const override;

    /// The full path of a program of the system folder ("w32tm.exe" -> C:\windows\system32\w32tm.exe).
    static Text SystemProgram(const Text& name);
    /// The command line that CreateProcessW receives; exposed for the tests.
    static Text CommandLine(const Text& program, const std::vector<Text>& arguments);
};

class Win32Sound final : public Sound
{
public:
    void beep(int frequencyHz, int durationMs) override;
};

} // namespace tessaly::platform::win32
