#include "settings/registry.h"

#include "window/app.h"

namespace tessaly::settings {

// Only the current user's part exists on this platform; the store is per user by nature.

bool CreateRegistryKey(window::App& app, RegistryRoot, const Text& keyPath)
{
    return app.os.keystore.createKey(keyPath);
}

bool SetRegistryValue(window::App& app, RegistryRoot, const Text& keyPath, const Text& valueName,
                      const Text& value)
{
    return app.os.keystore.setValue(keyPath, valueName, value);
}

Text GetRegistryValue(window::App& app, RegistryRoot, const Text& keyPath, const Text& valueName)
{
    const auto stored = app.os.keystore.value(keyPath, valueName);
    if (!stored)
        return {};
    const auto zero = stored->find(u'\0');
    return zero == Text::npos ? *stored : stored->substr(0, zero);
}

} // namespace tessaly::settings
