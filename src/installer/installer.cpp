#include "installer/installer.h"

namespace tessaly::installer {

namespace {

constexpr int kAfterCopyMs = 2000;
constexpr int kAfterRegisterMs = 300;

// Appends `parts` to `out` between double quotes.
template <typename... Parts> void AppendQuoted(std::string& out, const Parts&... parts)
{
    out += '"';
    (out.append(parts), ...);
    out += '"';
}

} // namespace

std::string SystemDir(std::string_view windowsFolder, bool runningUnderWow64)
{
    std::string dir(windowsFolder);
    dir.append(runningUnderWow64 ? "\\syswow64\\" : "\\system32\\");
    return dir;
}

std::string FolderOf(std::string_view programPath)
{
    const std::size_t slash = programPath.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(programPath.substr(0, slash));
}

// The installer's folder is outside input to the command interpreter. The interpreter expands
// %name% even inside quotes, and it parses the expanded text like the rest of the line, so neither
// the command line nor a variable can carry the folder safely: inside quotes & | < > ^ ( ) stay
// literal only because a Windows path cannot hold a double quote, and Wine's interpreter goes on to
// expand a %name% pair that the value itself holds (a folder called "%OS%" would be read as
// "Windows_NT"). So the folder enters no text the interpreter reads at all: the copy runs in the
// installer's folder as its working directory and names the component by its plain file name.
//
// copy /y overwrites a component left by an earlier run without asking: a question nobody can
// answer would keep the minimised interpreter waiting for ever.
//
// The interpreter and regsvr32 are started by their full path in the system folder, so that a
// program of that name lying beside the installer (say, in a downloads folder) is never run instead.
Command CopyCommand(std::string_view installerFolder, std::string_view file, std::string_view systemDir)
{
    Command command;
    AppendQuoted(command.line, systemDir, "cmd.exe");
    command.line += " /v:off /c copy /y ";
    AppendQuoted(command.line, file);
    command.line += ' ';
    AppendQuoted(command.line, systemDir);
    command.workingDirectory = std::string(installerFolder);
    return command;
}

Command RegisterCommand(std::string_view systemDir, std::string_view file)
{
    Command command;
    AppendQuoted(command.line, systemDir, "regsvr32.exe");
    command.line += " /s ";
    AppendQuoted(command.line, systemDir, file);
    return command;
}

// Each step waits for the process it started to end (at most kStepTimeLimitMs, for a command that
// hangs), and then the fixed wait, so a slow copy is done before its registration starts. What a
// command achieved is still not looked at: a failed step leaves the system as it was for that file.
void InstallComponents(Launcher& launcher, const Place& place)
{
    const std::string systemDir = SystemDir(place.windowsFolder, place.runningUnderWow64);
    for (std::size_t i = 0; i < kComponentFiles.size(); ++i) {
        const std::string_view file = kComponentFiles[i];
        launcher.StartAndWait(CopyCommand(place.installerFolder, file, systemDir), kStepTimeLimitMs);
        launcher.Sleep(kAfterCopyMs);
        launcher.StartAndWait(RegisterCommand(systemDir, file), kStepTimeLimitMs);
        if (i + 1 < kComponentFiles.size())
            launcher.Sleep(kAfterRegisterMs);
    }
}

} // namespace tessaly::installer
