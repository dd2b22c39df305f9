// Placeholders so the program links while the settings are being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "settings/settings_file.h"
#include "window/app.h"

namespace tessaly::settings {
void LoadSettings(window::App&, const Text&) {}
void CmdSave_Click(window::App&) {}
Text GetStoredAccessKey(window::App&)
{
    return {};
}
void WireSettings(window::App&) {}
} // namespace tessaly::settings
