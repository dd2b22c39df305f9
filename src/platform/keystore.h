#pragma once
// The per-user protected settings store: the registry's place for the access key. A value is
// named by a key path ("Software\Velkor\zhuce") and a value name ("key"); it is stored
// protected for the user, never as clear text in a file.

#include "base/text.h"

#include <optional>

namespace tessaly::platform {

class KeyStore
{
public:
    virtual ~KeyStore() = default;
    /// Makes sure the key path exists; false when the store is unavailable.
    virtual bool createKey(const Text& keyPath) = 0;
    virtual bool setValue(const Text& keyPath, const Text& valueName, const Text& value) = 0;
    /// Empty when the key or the value does not exist or the store is unavailable.
    virtual std::optional<Text> value(const Text& keyPath, const Text& valueName) = 0;
};

} // namespace tessaly::platform
