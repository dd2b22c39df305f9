#pragma once
// The registry module on the platform's per-user protected store. A value is named by its
// root, key path and value name; the store keeps it protected for the user.

#include "base/text.h"
#include "platform/keystore.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::settings {

enum class RegistryRoot
{
    CurrentUser
};

/// Where the access key lives.
inline constexpr TextView kAccessKeyPath = u"Software\\Velkor\\zhuce";
inline constexpr TextView kAccessKeyValue = u"key";

/// Creates the key when it does not exist; false when the store is unavailable.
[[nodiscard]] bool CreateRegistryKey(window::App& app, RegistryRoot root, const Text& keyPath);
/// Stores a string value: stored, failed (the store is unavailable), or not yet confirmed
/// (no answer in time; the write may still complete).
[[nodiscard]] platform::KeyWrite SetRegistryValue(window::App& app, RegistryRoot root, const Text& keyPath,
                                                  const Text& valueName, const Text& value);
/// The stored string up to its terminating zero character, if one is stored, with whether the
/// store answered at all.
[[nodiscard]] platform::KeyLookup ReadRegistryValue(window::App& app, RegistryRoot root, const Text& keyPath,
                                                    const Text& valueName);
/// The same text; empty when the key or the value is missing or the store did not answer.
[[nodiscard]] Text GetRegistryValue(window::App& app, RegistryRoot root, const Text& keyPath,
                                    const Text& valueName);

} // namespace tessaly::settings
