#pragma once
// Stand-ins for adapters that are not part of this build. Each does the safe minimum and says
// so once on the standard error; none of them pretends to have done what it could not.

#include "platform/clipboard.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/keystore.h"

#include <map>
#include <utility>

namespace tessaly::app {

/// Moves the pointer through the toolkit but cannot synthesise a click or a key.
class PointerOnlyInput final : public platform::Input
{
public:
    void moveTo(int x, int y) override;
    void leftClick() override;
    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    platform::PointerPosition pointer() override;

private:
    bool warned_ = false;
};

/// Answers every request with nothing, as an unreachable service does.
class NoHttp final : public platform::Http
{
public:
    Text get(const Text& url) override;

private:
    bool warned_ = false;
};

/// Keeps the key for this run only, in memory; it is never written to disk.
class SessionKeyStore final : public platform::KeyStore
{
public:
    bool createKey(const Text&) override { return true; }
    bool setValue(const Text& keyPath, const Text& valueName, const Text& value) override;
    std::optional<Text> value(const Text& keyPath, const Text& valueName) override;

private:
    std::map<std::pair<Text, Text>, Text> values_;
};

/// Without the per-user lock every copy counts as the only one.
class NoInstanceLock final : public platform::InstanceLock
{
public:
    bool acquire() override { return true; }
};

/// The X11 reader for other programs' clipboards, the toolkit's when Zephrin owns it itself.
class OwnerAwareClipboard final : public platform::Clipboard
{
public:
    OwnerAwareClipboard(platform::Clipboard* other, platform::Clipboard& own) : other_(other), own_(own) {}
    Text text() override;

private:
    platform::Clipboard* other_;
    platform::Clipboard& own_;
};

} // namespace tessaly::app
