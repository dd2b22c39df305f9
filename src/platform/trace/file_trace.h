#pragma once
// The trace written to a file: one line per action,
//   <mark> <wall-clock local time> <wall-clock epoch ms> <monotonic ns>
//   0:11 2024-03-15T12:34:11.021 1710506051021 81234567890
// flushed line by line, so a run that is ended at any moment leaves whole lines.

#include "platform/trace.h"

#include <cstdio>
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

} // namespace tessaly::platform::trace
