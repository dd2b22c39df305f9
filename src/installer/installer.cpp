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

// Quotes keep blanks and the characters & | < > ^ ( ) of a path from splitting or changing the
// command, and a Windows file name cannot hold a quote. The command interpreter still expands
// %name% inside quotes, and a folder may well be called "100%" or hold "%...%". So the installer's
// folder never enters the command line: the source path travels in a variable that the interpreter
// expands exactly once, into a quoted argument, without parsing the value again. /v:off keeps a "!"
// in the value literal even where delayed expansion is switched on for the user.
//
// The interpreter and regsvr32 are started by their full path in the system folder, so that a
// program of that name lying beside the installer (say, in a downloads folder) is never run instead.
Command CopyCommand(std::string_view installerFolder, std::string_view file, std::string_view systemDir)
{
    std::string source;
    source.append(installerFolder).append("\\").append(file);

    Command command;
    AppendQuoted(command.line, systemDir, "cmd.exe");
    command.line += " /v:off /c copy ";
    AppendQuoted(command.line, "%", kSourceVariable, "%");
    command.line += ' ';
    AppendQuoted(command.line, systemDir);
    command.environment.emplace_back(kSourceVariable, std::move(source));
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

// The waits are the only synchronisation: a registration may start before its copy has ended, and
// nothing tells the installer whether either worked. A user who runs it again gets the same steps.
void InstallComponents(Launcher& launcher, const Place& place)
{
    const std::string systemDir = SystemDir(place.windowsFolder, place.runningUnderWow64);
    for (std::size_t i = 0; i < kComponentFiles.size(); ++i) {
        const std::string_view file = kComponentFiles[i];
        launcher.StartCommand(CopyCommand(place.installerFolder, file, systemDir));
        launcher.Sleep(kAfterCopyMs);
        launcher.StartCommand(RegisterCommand(systemDir, file));
        if (i + 1 < kComponentFiles.size())
            launcher.Sleep(kAfterRegisterMs);
    }
}

} // namespace tessaly::installer
