// Placeholders so the program links while the window chrome is being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "chrome/chrome.h"
#include "window/app.h"

namespace tessaly::chrome {
char16_t Valitext(window::App&, char16_t keyIn, TextView, bool)
{
    return keyIn;
}
void ArmMessageBoxCentring(window::App&) {}
void MakeTopmost(window::App& app)
{
    app.os.windowing.makeTopmost();
}
void WireChrome(window::App&) {}
} // namespace tessaly::chrome
