#pragma once
// Orvane copies the two components that Zephrin's window creates into the Windows system folder of
// 32-bit programs and registers them there. This is its whole logic, as plain C++: the Windows side
// (orvane_win32.cpp) only answers the questions below and starts the commands it is handed.
//
// Texts are UTF-8 here; the Windows side converts them to UTF-16 at its edge.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::installer {

/// The component files, in the order of installation.
inline constexpr std::array<std::string_view, 2> kComponentFiles{"richtx32.ocx", "SSubTmr6.dll"};

/// How long a step waits for the process it started before it goes on regardless.
inline constexpr int kStepTimeLimitMs = 60000;

/// One command line to start, and the folder to start it in (empty: the installer's own).
struct Command
{
    std::string line;
    std::string workingDirectory;

    bool operator==(const Command&) const = default;
};

/// Starts commands and waits: the installer's only contact with the system.
class Launcher
{
public:
    virtual ~Launcher() = default;
    /// Starts the command as a new process whose window is shown minimised and active, and waits for
    /// it to end, at most `timeLimitMs`. True when it ended in time; how it went is not learnt.
    virtual bool StartAndWait(const Command& command, int timeLimitMs) = 0;
    virtual void Sleep(int milliseconds) = 0;
};

/// What the system tells the installer before it starts.
struct Place
{
    std::string windowsFolder; // as the system reports it, without a trailing backslash
    bool runningUnderWow64 = false;
    std::string installerFolder; // the folder of the installer's own program file, no trailing backslash
};

/// The Windows folder followed by "\syswow64\" for a 32-bit process on 64-bit Windows, by
/// "\system32\" otherwise. Ends in a backslash.
std::string SystemDir(std::string_view windowsFolder, bool runningUnderWow64);

/// The folder part of a program's full path, without the trailing backslash.
std::string FolderOf(std::string_view programPath);

/// The command interpreter's copy of `file` from the installer's folder into `systemDir`,
/// overwriting a copy that is there already.
Command CopyCommand(std::string_view installerFolder, std::string_view file, std::string_view systemDir);

/// The silent registration of `systemDir` + `file` by regsvr32.
Command RegisterCommand(std::string_view systemDir, std::string_view file);

/// Copies and registers each component in turn, each command waited for (at most kStepTimeLimitMs)
/// before the next step: copy, wait 2000 ms, register, wait 300 ms, copy the next, wait 2000 ms,
/// register it. Ends once the last registration has ended.
void InstallComponents(Launcher& launcher, const Place& place);

} // namespace tessaly::installer
