#pragma once

namespace tessaly::window {
struct App;
}

namespace tessaly::drawdata {

/// One tick of Timer2: refetch while Label2 lags, pointer read-out, caption, countdown.
void Timer2_Timer(window::App& app);

} // namespace tessaly::drawdata
