// Another X client holding a grab until it is ended: "pointer" or "keyboard" grabs that device on
// the root window, writes "held" (or "refused") to descriptor 3 and waits.
#include <X11/Xlib.h>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || argc < 2)
        return 2;
    const Window root = DefaultRootWindow(display);
    const bool pointer = std::strcmp(argv[1], "pointer") == 0;
    const int status = pointer
                           ? XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                          None, None, CurrentTime)
                           : XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    const char* said = status == GrabSuccess ? "held\n" : "refused\n";
    if (write(3, said, std::strlen(said)) < 0)
        return 2;
    for (;;)
        pause();
}
