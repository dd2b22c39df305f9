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

/// One fixed command: a program by its full path and its arguments as separate words.
struct ShellCommand
{
    Text program;
    std::vector<Text> arguments;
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
    /// The system's commands that switch network time on and have the clock asked again at
    /// once, in the order they are started. This default is systemd's: network time on (which
    /// starts systemd-timesyncd), then a restart of timesyncd if it runs (a freshly started one
    /// asks its servers at once; try-restart leaves a system with another time daemon alone).
    virtual std::vector<ShellCommand> timeServiceCommands() const
    {
        return {{u"/usr/bin/timedatectl", {u"set-ntp", u"true"}},
                {u"/usr/bin/systemctl", {u"try-restart", u"systemd-timesyncd.service"}}};
    }
};

} // namespace tessaly::platform
