#pragma once
// The per-user protected store on the desktop's Secret Service (libsecret): the place of the
// registry value that holds the access key. Items carry the attributes "path" (the key path,
// "Software\Velkor\zhuce") and "name" (the value name, "key"); the secret is kept by the
// keyring, encrypted for the user, never in a file of ours.

#include "platform/keystore.h"

#include <chrono>

namespace tessaly::platform::secret {

class SecretKeyStore final : public KeyStore
{
public:
    /// A call that gets no answer within `timeout` counts as "no store": a keyring that waits
    /// for a password prompt must not freeze the window.
    explicit SecretKeyStore(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    /// The Secret Service has no keys to create; the item is made by setValue.
    bool createKey(const Text& keyPath) override;
    bool setValue(const Text& keyPath, const Text& valueName, const Text& value) override;
    std::optional<Text> value(const Text& keyPath, const Text& valueName) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace tessaly::platform::secret
