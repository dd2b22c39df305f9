// Orvane: run once before Zephrin's first start. It asks nothing, reports nothing, and ends when the
// last command has ended.
//
// Rights: writing into the system folder and registering components need an administrator. Orvane
// does not ask for them itself; its manifest asks Windows to (requireAdministrator), so that a
// double click brings up the usual elevation prompt instead of copies that silently fail.

#include "installer/installer.h"
#include "installer/orvane_win32.h"

int main()
{
    tessaly::installer::Win32Launcher launcher;
    tessaly::installer::InstallComponents(launcher, tessaly::installer::PlaceOfThisProgram());
    return 0;
}
