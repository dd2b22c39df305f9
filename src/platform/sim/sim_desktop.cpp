/*
 * Keeps each data file as one string in a map keyed by its path, so a read sees the latest write
 * at once. The three writing methods check failWrites before they touch the map, so a refused
 * write leaves the old bytes whole.
 */
#include "platform/sim/sim_desktop.h"

namespace tessaly::platform::sim {

std::optional<std::string> MemoryDataFiles::readAll(const Text& path, std::size_t maxBytes)
{
    const auto it = contents.find(path);
    if (it == contents.end() || it->second.size() > maxBytes)
        return std::nullopt;
    return it->second;
}

std::optional<std::string> MemoryDataFiles::readTail(const Text& path, std::size_t count)
{
    const auto it = contents.find(path);
    if (it == contents.end())
        return std::nullopt;
    const std::string& bytes = it->second;
    // The test keeps the unsigned subtraction from wrapping: 10 bytes with count 4 start at 6,
    // while 3 bytes start at 0 and come back whole.
    return bytes.substr(bytes.size() > count ? bytes.size() - count : 0);
}

bool MemoryDataFiles::truncate(const Text& path, std::uint64_t size)
{
    const auto it = contents.find(path);
    if (failWrites || it == contents.end())
        return false;
    // Cuts but never grows: a size at or past the end changes nothing and still succeeds.
    if (size < it->second.size())
        it->second.resize(static_cast<std::size_t>(size));
    return true;
}

bool MemoryDataFiles::append(const Text& path, const std::string& bytes)
{
    if (failWrites)
        return false;
    contents[path] += bytes;
    ++appends;
    return true;
}

bool MemoryDataFiles::replaceAtomically(const Text& path, const std::string& bytes)
{
    if (failWrites)
        return false;
    contents[path] = bytes;
    return true;
}

} // namespace tessaly::platform::sim
