#pragma once
// The Windows side of Orvane: what the system reports, and a launcher that really starts commands.
// Only orvane_win32.cpp sees <windows.h>.

#include "installer/installer.h"

#include <string>

namespace tessaly::installer {

/// True when Orvane runs as a 32-bit process on 64-bit Windows. Where the system does not offer
/// IsWow64Process (older 32-bit Windows) the answer is false.
bool RunningUnderWow64();

/// The Windows folder, UTF-8, as GetWindowsDirectory reports it.
std::string WindowsFolder();

/// The full path of the running program file, UTF-8.
std::string ProgramPath();

/// The place as this system reports it: Windows folder, WoW64 flag and the program's own folder.
Place PlaceOfThisProgram();

class Win32Launcher final : public Launcher
{
public:
    bool StartAndWait(const Command& command, int timeLimitMs) override;
    void Sleep(int milliseconds) override;
};

} // namespace tessaly::installer
