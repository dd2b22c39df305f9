// Stands in for Zephrin killed around a journal write: appends one line to a state file of the
// folder given and then ends at once (TerminateProcess, no clean-up runs), or, with "crash",
// ends in the middle of the append, after the temporary file and before the rename.
//   tessaly_wine_state_writer <folder> <name> <line> [crash]
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    namespace win32 = tessaly::platform::win32;
    if (argc < 4)
        return 2;
    win32::Win32StateStore store(win32::FromWide(argv[1]));
    if (argc > 4 && std::wstring_view(argv[4]) == L"crash")
        store.beforeRename = [](const tessaly::Text&) {
            TerminateProcess(GetCurrentProcess(), 8);
            return false;
        };
    const std::string line = tessaly::ToUtf8(win32::FromWide(argv[3])) + "\n";
    if (!store.appendDurably(win32::FromWide(argv[2]), line))
        return 1;
    TerminateProcess(GetCurrentProcess(), 7);
    return 3;
}
