#pragma once
// The desktop services Qt gives: the local clock, the random generator, the beep, the shell,
// the dialogs, the window placement and the clipboard.

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/windowing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

class QWidget;

namespace tessaly::platform::qt {

class QtView;

class QtClock final : public Clock
{
public:
    LocalDateTime now() override;
};

/// std::mt19937, reseeded from the clock's milliseconds and a counter, so two reseeds in the
/// same millisecond still differ.
class QtRandom final : public Random
{
public:
    QtRandom();
    void reseed() override;
    double next() override;

private:
    std::mt19937 engine_;
    std::uint32_t reseeds_ = 0;
};

/// The desktop's bell; nothing on a display without one (the offscreen platform).
class QtSound final : public Sound
{
public:
    void beep(int frequencyHz, int durationMs) override;
    int beeps() const { return beeps_; }

private:
    int beeps_ = 0;
};

/// Pages in the default browser; programs started directly with separate arguments, their
/// input and output going nowhere. A command-line program opens no window on this desktop, so
/// "hidden" and "minimised" both mean just that.
class QtShell final : public Shell
{
public:
    bool openUrl(const Text& url) override;
    bool start(const Text& program, const std::vector<Text>& arguments, WindowShow show) override;
};

/// The toolkit's message and input boxes, over the main window. Before a box shows, the
/// centring rule is asked where it goes (the seam of the message-box hook); without an answer
/// the box opens where the toolkit puts it. The box's own loop runs the window's timers; the
/// event loop counts the box as open meanwhile.
class QtDialogs final : public Dialogs
{
public:
    using Centring = std::function<std::optional<ScreenRect>(int width, int height)>;
    QtDialogs(QWidget* mainWindow, EventLoop& loop) : main_(mainWindow), loop_(loop) {}
    void setCentring(Centring centring) { centring_ = std::move(centring); }

    void messageBox(const Text& prompt, const Text& title, MessageIcon icon) override;
    std::optional<Text> inputBox(const Text& prompt, const Text& title, const Text& defaultAnswer) override;
    bool yesNoBox(const Text& prompt, const Text& title) override;

    /// Test hook: called with each box once it is placed and shown; the test closes it.
    std::function<void(QWidget& box)> onShown;

private:
    void place(QWidget& box);
    QWidget* main_;
    EventLoop& loop_;
    Centring centring_;
};

class QtWindowing final : public Windowing
{
public:
    explicit QtWindowing(QtView& view) : view_(view) {}
    void makeTopmost() override;
    bool isForeground() override;
    ScreenSize screenSizePx() override;
    ScreenRect mainWindowRect() override;
    /// The toolkit creates no hidden owner window for the application: nothing to hide.
    void hideOwnerWindow() override {}
    bool attachStakeBoxBackdrop() override;
    /// Every window of the application: its drop-down lists by their combo box, its menus (a
    /// submenu first, then the menu it opened from) and its tooltips. A menu opened by `exec`
    /// runs a loop of its own, and the entry may run inside it: the closed menu's `exec` returns
    /// once the entry has ended, having triggered nothing. The toolkit sends the release of its
    /// grab of the pointer and the keyboard to the X server as the popup closes.
    OwnPopups closeOwnPopups() override;

private:
    QtView& view_;
};

/// The toolkit's clipboard (the X11 adapter's is preferred where present: it bounds the wait
/// for an owner that never answers).
class QtClipboard final : public Clipboard
{
public:
    Text text() override;
};

} // namespace tessaly::platform::qt
