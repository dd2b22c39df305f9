#pragma once
// The sandbox's one HTML page (betting rows, plan area or both), compiled in from pages/desk.html.

namespace tessaly::sandbox {

extern const char* const kDeskPage;

} // namespace tessaly::sandbox
