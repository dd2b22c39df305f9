/*
 * Passes registry-style calls on to the key store; both reads go through one function, so they cut
 * the text alike.
 */
#include "settings/registry.h"

#include "window/app.h"

namespace tessaly::settings {

// Only the current user's part exists on this platform; the store is per user by nature.

bool CreateRegistryKey(window::App& app, RegistryRoot, const Text& keyPath)
{
    return app.os.keystore.createKey(keyPath);
}

platform::KeyWrite SetRegistryValue(window::App& app, RegistryRoot, const Text& keyPath,
                                    const Text& valueName, const Text& value)
{
    return app.os.keystore.setValue(keyPath, valueName, value);
}

platform::KeyLookup ReadRegistryValue(window::App& app, RegistryRoot, const Text& keyPath,
                                      const Text& valueName)
{
    platform::KeyLookup stored = app.os.keystore.lookup(keyPath, valueName);
    // Cuts at the first zero character, so "ab", zero, "c" reads as "ab"; the store's answer stays
    // as it came.
    if (const auto zero = stored.text.find(u'\0'); zero != Text::npos)
        stored.text.resize(zero);
    return stored;
}

Text GetRegistryValue(window::App& app, RegistryRoot root, const Text& keyPath, const Text& valueName)
{
    // Drops the answer, so silence looks like an empty value; RestoreAccessKey needs the
    // difference and calls ReadRegistryValue.
    return ReadRegistryValue(app, root, keyPath, valueName).text;
}

} // namespace tessaly::settings
