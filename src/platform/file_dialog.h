#pragma once
// The platform's own file dialog, for saving a file where the user chooses.

#include "base/text.h"

#include <optional>

namespace tessaly::platform {

class FileDialog
{
public:
    virtual ~FileDialog() = default;
    /// Asks where to save; `suggestedName` is the proposed file name, `filter` a description of
    /// the file type such as "CSV (*.csv)". Empty when the user cancelled.
    virtual std::optional<Text> askSavePath(const Text& title, const Text& suggestedName,
                                            const Text& filter) = 0;
};

class NoFileDialog final : public FileDialog
{
public:
    std::optional<Text> askSavePath(const Text&, const Text&, const Text&) override { return std::nullopt; }
    static FileDialog& Instance()
    {
        static NoFileDialog none;
        return none;
    }
};

} // namespace tessaly::platform
