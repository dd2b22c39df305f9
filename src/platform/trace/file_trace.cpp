#include "platform/trace/file_trace.h"

#include <chrono>
#include <ctime>
#ifdef _WIN32
#include <filesystem>
#endif

namespace tessaly::platform::trace {

namespace {

// The path is UTF-8; Windows opens it by its wide name (its narrow one is the ANSI code page).
std::FILE* OpenForWriting(const std::string& path)
{
#ifdef _WIN32
    return _wfopen(std::filesystem::path(std::u8string(path.begin(), path.end())).c_str(), L"w");
#else
    return std::fopen(path.c_str(), "w");
#endif
}

} // namespace

FileTrace::FileTrace(const std::string& path) : file_(OpenForWriting(path)) {}

FileTrace::~FileTrace()
{
    if (file_)
        std::fclose(file_);
}

void FileTrace::action(TextView mark)
{
    if (!file_)
        return;
    // Both clocks first, before any formatting.
    const auto wall = std::chrono::system_clock::now();
    const auto mono = std::chrono::steady_clock::now();
    const long long wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
    const long long monoNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(mono.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    // The mark is "M:SS" from the clock; anything else is cut to its printable ASCII.
    std::string text;
    for (char16_t c : mark)
        text.push_back(c > u' ' && c < 0x7F ? static_cast<char>(c) : '?');
    std::fprintf(file_, "%s %s.%03lld %lld %lld\n", text.c_str(), when, wallMs % 1000, wallMs, monoNs);
    std::fflush(file_);
}

RunTrace::RunTrace(const Text& file)
{
    if (file.empty())
        return;
    file_ = std::make_unique<FileTrace>(ToUtf8(file));
    if (!file_->ok()) {
        file_.reset();
        problem_ = u"the trace file cannot be written: " + file;
    }
}

} // namespace tessaly::platform::trace
