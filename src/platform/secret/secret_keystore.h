#pragma once
// The per-user protected store on the desktop's Secret Service (libsecret): the place of the
// registry value that holds the access key. Items carry the attributes "path" (the key path,
// "Software\Velkor\zhuce") and "name" (the value name, "key"); the secret is kept by the
// keyring, encrypted for the user, never in a file of ours.

#include "platform/keystore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessaly::platform::secret {

/// The blocking calls to the keyring. The default is libsecret; a test gives a slow one.
struct KeyringCalls
{
    /// True when stored; false when refused or the service is unavailable.
    std::function<bool(const std::string& path, const std::string& name, const std::string& secret)> store;
    /// The secret; nullopt when there is none; `failed` set when the service could not answer.
    std::function<std::optional<std::string>(const std::string& path, const std::string& name, bool& failed)>
        lookup;
};

KeyringCalls LibsecretCalls();

class SecretKeyStore final : public KeyStore
{
public:
    /// A call that gets no answer within `timeout` is reported as such ("no answer", "not yet
    /// confirmed"), never as "no key": a keyring that waits for a password prompt must neither
    /// freeze the window nor look empty. A late write still completes, and writes land in the
    /// order they were made.
    explicit SecretKeyStore(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                            KeyringCalls calls = LibsecretCalls());

    /// The Secret Service has no keys to create; the item is made by setValue.
    bool createKey(const Text& keyPath) override;
    KeyWrite setValue(const Text& keyPath, const Text& valueName, const Text& value) override;
    KeyLookup lookup(const Text& keyPath, const Text& valueName) override;

    struct Shared;

private:
    std::chrono::milliseconds timeout_;
    std::shared_ptr<Shared> shared_;
};

} // namespace tessaly::platform::secret
