#pragma once
// Stand-ins for what the desktop may lack at run time (an X display with XTest). Each does the
// safe minimum and says so once on the standard error; none pretends to have done what it could not.

#include "platform/clipboard.h"
#include "platform/input.h"

namespace tessaly::app {

/// Without XTest: moves the pointer through the toolkit but cannot synthesise a click or a key.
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
