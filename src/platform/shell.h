#pragma once
// Opening web pages and starting the program's fixed commands.

#include "base/text.h"

#include <vector>

namespace tessaly::platform {

enum class WindowShow
{
    Hidden,
    Minimised
};

class Shell
{
public:
    virtual ~Shell() = default;
    /// Opens the address in the user's default browser; false when it cannot be opened.
    virtual bool openUrl(const Text& url) = 0;
    /// Starts a program with its arguments as separate words (never through a command
    /// interpreter's parsing), without waiting; false when it cannot be started.
    virtual bool start(const Text& program, const std::vector<Text>& arguments, WindowShow show) = 0;
};

} // namespace tessaly::platform
