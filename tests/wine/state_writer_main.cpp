// Stands in for Zephrin killed around a journal write: appends one line to a state file of the
// folder given and then ends at once (TerminateProcess, no clean-up runs).
//   tessaly_wine_state_writer <folder> <name> <line>
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    namespace win32 = tessaly::platform::win32;
    if (argc < 4)
        return 2;
    win32::Win32StateStore store(win32::FromWide(argv[1]));
    const std::string line = tessaly::ToUtf8(win32::FromWide(argv[3])) + "\n";
    if (!store.appendDurably(win32::FromWide(argv[2]), line))
        return 1;
    TerminateProcess(GetCurrentProcess(), 7);
    return 3;
}
