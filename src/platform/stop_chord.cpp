#include "platform/stop_chord.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace tessaly::platform {

std::optional<StopChord> ParseStopChord(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '+'))
        parts.push_back(part);
    // A chord that ends in '+' ("Ctrl+") names no key.
    if (parts.empty() || text.back() == '+')
        return std::nullopt;
    StopChord chord;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string m = parts[i];
        for (char& c : m)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (m == "ctrl" || m == "control")
            chord.modifiers |= kStopCtrl;
        else if (m == "alt")
            chord.modifiers |= kStopAlt;
        else if (m == "shift")
            chord.modifiers |= kStopShift;
        else if (m == "super" || m == "win")
            chord.modifiers |= kStopSuper;
        else
            return std::nullopt;
    }
    chord.key = parts.back();
    return chord;
}

std::string StopChordUnknown(const std::string& text)
{
    return "紧急停止键 " + text + " 无法识别（例如 Ctrl+Alt+Pause）。";
}

std::string StopChordTaken(const std::string& text)
{
    return "紧急停止键 " + text + " 已被其它程序占用。";
}

} // namespace tessaly::platform
