#pragma once
// The per-user protected settings store: the registry's place for the access key. A value is
// named by a key path ("Software\Velkor\zhuce") and a value name ("key"); it is stored
// protected for the user, never as clear text in a file.
//
// A store may be slow (a locked keyring waits for its password prompt), so its answers tell
// "there is none" apart from "no answer in time": the program must not take a keyring that
// did not answer for one that holds no key.

#include "base/text.h"

namespace tessaly::platform {

enum class KeyAnswer
{
    Found,   ///< the value exists; it is in `text`
    Missing, ///< the store answered: no such key or value
    NoAnswer ///< the store is unavailable or did not answer in time: nothing is known
};

struct KeyLookup
{
    KeyAnswer answer = KeyAnswer::Missing;
    Text text;
};

enum class KeyWrite
{
    Stored,      ///< the store confirmed the value
    Failed,      ///< the store is unavailable or refused: the old value stands
    NotConfirmed ///< no answer in time; the write goes on and may still complete
};

class KeyStore
{
public:
    virtual ~KeyStore() = default;
    /// Makes sure the key path exists; false when the store is unavailable.
    virtual bool createKey(const Text& keyPath) = 0;
    virtual KeyWrite setValue(const Text& keyPath, const Text& valueName, const Text& value) = 0;
    virtual KeyLookup lookup(const Text& keyPath, const Text& valueName) = 0;
};

} // namespace tessaly::platform
