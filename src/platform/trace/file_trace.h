#pragma once
// The trace written to a file: one line per action,
//   <mark> <wall-clock local time> <wall-clock epoch ms> <monotonic ns>
//   0:11 2024-03-15T12:34:11.021 1710506051021 81234567890
// flushed line by line, so a run that is ended at any moment leaves whole lines.

#include "base/text.h"
#include "platform/trace.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tessaly::platform::trace {

class FileTrace final : public Trace
{
public:
    /// Opens (and empties) the file; ok() tells whether it could.
    explicit FileTrace(const std::string& path);
    ~FileTrace() override;
    FileTrace(const FileTrace&) = delete;
    FileTrace& operator=(const FileTrace&) = delete;

    bool ok() const { return file_ != nullptr; }
    void action(TextView mark) override;

private:
    std::FILE* file_ = nullptr;
};

/// The trace of a run as zephrin.ini sets it (traceFile): the file it names, or no trace when it
/// names none, or when the file cannot be written (then problem() says so).
class RunTrace
{
public:
    explicit RunTrace(const Text& file);

    Trace& trace() { return file_ ? static_cast<Trace&>(*file_) : NoTrace::Instance(); }
    /// Empty, or why the named file is not traced to.
    const Text& problem() const { return problem_; }

private:
    std::unique_ptr<FileTrace> file_;
    Text problem_;
};

} // namespace tessaly::platform::trace
