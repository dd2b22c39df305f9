#pragma once
// Xlib reports a refused request through a process-wide error handler that by default ends the
// program. Every request of ours runs under a trap that counts the errors instead.

#include <X11/Xlib.h>

namespace tessaly::platform::x11 {

/// Installs the counting handler for its lifetime; failed() syncs and tells whether any request
/// made since the trap was set up was refused.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed();

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
    int errorsBefore_;
};

} // namespace tessaly::platform::x11
