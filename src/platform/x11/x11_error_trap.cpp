#include "platform/x11/x11_error_trap.h"

#include <atomic>
#include <mutex>

namespace tessaly::platform::x11 {
namespace {

// The handler is one per process; the mutex keeps two traps from interleaving.
std::recursive_mutex trapMutex;
std::atomic<int> errorCount{0};

int CountError(Display*, XErrorEvent*)
{
    ++errorCount;
    return 0;
}

} // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display)
{
    trapMutex.lock();
    XSync(display_, False); // errors of earlier requests are not ours
    previous_ = XSetErrorHandler(CountError);
    errorsBefore_ = errorCount;
}

ErrorTrap::~ErrorTrap()
{
    XSync(display_, False);
    XSetErrorHandler(previous_);
    trapMutex.unlock();
}

bool ErrorTrap::failed()
{
    XSync(display_, False);
    return errorCount != errorsBefore_;
}

} // namespace tessaly::platform::x11
