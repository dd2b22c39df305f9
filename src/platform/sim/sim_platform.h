#pragma once
// The deterministic platform: every service the program uses, on virtual time, recording what
// the program did and answering as a test scripts it. Used by the unit and sim tests and by
// dry runs.

#include "platform/services.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_safety.h"
#include "platform/sim/sim_time.h"
#include "platform/sim/sim_trace.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform::sim {

/// Every pointer and key action with its virtual time.
struct InputEvent
{
    enum class Kind
    {
        Move,
        Click,
        KeyDown,
        KeyUp
    };
    Kind kind = Kind::Move;
    std::int64_t atMs = 0;
    int x = 0; // Move: the target; Click: where the pointer was
    int y = 0;
    int key = 0; // KeyDown / KeyUp: the virtual-key code
    /// The click or key went to the client holding a grab (an open popup), not to the page.
    bool intoGrab = false;
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class RecordingInput final : public Input
{
public:
    explicit RecordingInput(SimClock& clock) : clock_(clock) {}
    void moveTo(int x, int y) override;
    void leftClick() override;
    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    PointerPosition pointer() override { return pointer_; }

    /// The user moved the mouse (no event is recorded).
    void setPointer(int x, int y) { pointer_ = {x, y}; }
    /// The desktop's grabs, which take the clicks and keys while they are held.
    void setGrabs(SimGrabs* grabs) { grabs_ = grabs; }
    const std::vector<InputEvent>& events() const { return events_; }
    void clear() { events_.clear(); }
    /// A compact form for one-line expectations: "move 100,200", "click 100,200", "down 8", "up 8".
    std::vector<std::string> script() const;

private:
    SimClock& clock_;
    PointerPosition pointer_;
    std::vector<InputEvent> events_;
    SimGrabs* grabs_ = nullptr;
};

/// Answers per URL, with latency in virtual time; every request is recorded.
class ScriptedHttp final : public Http
{
public:
    struct Answer
    {
        Text body;
        int latencyMs = 0;
    };
    using Responder = std::function<Answer(const Text& url)>;

    explicit ScriptedHttp(SimClock& clock) : clock_(clock) {}
    Text get(const Text& url) override;

    /// A fixed answer for one URL.
    void answer(const Text& url, Text body, int latencyMs = 0);
    /// Answers every URL without a fixed answer (none set: an empty text, as a failure).
    void setResponder(Responder responder) { responder_ = std::move(responder); }

    struct Request
    {
        Text url;
        std::int64_t atMs = 0;
    };
    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    SimClock& clock_;
    std::map<Text, Answer> fixed_;
    Responder responder_;
    std::vector<Request> requests_;
};

class SimWindowing final : public Windowing
{
public:
    void makeTopmost() override { ++topmostCalls; }
    bool isForeground() override { return foreground; }
    ScreenSize screenSizePx() override { return screen; }
    ScreenRect mainWindowRect() override { return rect; }
    void hideOwnerWindow() override { ++ownerHidden; }
    bool attachStakeBoxBackdrop() override
    {
        ++backdropsAttached;
        return true;
    }
    /// Closes the open popup of `grabs`, unless it stays open.
    OwnPopups closeOwnPopups() override
    {
        ++popupCloses;
        if (grabs == nullptr || !grabs->ownPopupOpen)
            return OwnPopups::NoneOpen;
        if (grabs->ownPopupStaysOpen)
            return OwnPopups::StayedOpen;
        grabs->ownPopupOpen = false;
        return OwnPopups::Closed;
    }
    int backdropsAttached = 0;
    SimGrabs* grabs = nullptr;
    int popupCloses = 0;

    int topmostCalls = 0;
    int ownerHidden = 0;
    bool foreground = true;
    ScreenSize screen{1920, 1080};
    ScreenRect rect{100, 100, 741, 432};
};

class SimClipboard final : public Clipboard
{
public:
    Text text() override { return content; }
    Text content;
};

class RecordingShell final : public Shell
{
public:
    bool openUrl(const Text& url) override;
    bool start(const Text& program, const std::vector<Text>& arguments, WindowShow show) override;
    /// The platform's own (systemd's) unless a test names others.
    std::vector<ShellCommand> timeServiceCommands() const override
    {
        return timeCommands ? *timeCommands : Shell::timeServiceCommands();
    }

    struct Started
    {
        Text program;
        std::vector<Text> arguments;
        WindowShow show = WindowShow::Hidden;
    };
    std::vector<Text> openedUrls;
    std::vector<Started> started;
    bool succeed = true;
    std::optional<std::vector<ShellCommand>> timeCommands;
};

class MemoryKeyStore final : public KeyStore
{
public:
    bool createKey(const Text& keyPath) override;
    KeyWrite setValue(const Text& keyPath, const Text& valueName, const Text& value) override;
    KeyLookup lookup(const Text& keyPath, const Text& valueName) override;
    /// Completes the writes that answered after their deadline, in the order they were made.
    void finishLateWrites();

    bool available = true;
    /// A keyring whose answers come after the caller's deadline (a locked one waiting for its
    /// password prompt): lookups give no answer, writes are not confirmed but are kept pending.
    bool answersLate = false;
    std::map<Text, std::map<Text, Text>> keys;
    struct Write
    {
        Text keyPath, valueName, value;
    };
    std::vector<Write> pendingWrites;
};

/// Files in memory. Paths are joined with "/".
class MemoryFiles final : public Files
{
public:
    Text programDir() override { return programFolder; }
    Text userConfigDir() override { return userFolder; }
    Text systemConfigDir() override { return systemFolder; }
    Text join(const Text& dir, const Text& name) override;
    bool exists(const Text& path) override;
    bool isWritableDir(const Text& dir) override;
    std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) override;
    bool replaceAtomically(const Text& path, const std::string& bytes) override;

    Text programFolder = u"/sim/program";
    Text userFolder = u"/sim/home/.config/zephrin";
    Text systemFolder = u"/sim/etc/zephrin";
    std::map<Text, std::string> contents;
    /// Folders in which files cannot be created.
    std::vector<Text> readOnlyDirs;
    /// When set, the next replaceAtomically fails before the rename (the old file stands).
    bool failNextWrite = false;
};

/// Records every message box; answers input boxes from a queue (empty queue: cancelled).
/// A box can stay open for a virtual duration: the loop runs meanwhile, as the toolkit's box
/// runs its own loop, and the loop counts the box as open.
class RecordingDialogs final : public Dialogs
{
public:
    explicit RecordingDialogs(SimEventLoop& loop) : loop_(loop) {}
    void messageBox(const Text& prompt, const Text& title, MessageIcon icon) override;
    std::optional<Text> inputBox(const Text& prompt, const Text& title, const Text& defaultAnswer) override;
    /// Recorded in `questions`; answered from `yesNoAnswers` (empty queue: No).
    bool yesNoBox(const Text& prompt, const Text& title) override;

    struct Message
    {
        Text prompt;
        Text title;
        MessageIcon icon = MessageIcon::None;
    };
    std::vector<Message> messages;
    struct Input
    {
        Text prompt;
        Text title;
        Text defaultAnswer;
    };
    std::vector<Input> inputs;
    std::deque<std::optional<Text>> answers;
    std::vector<Message> questions;
    std::deque<bool> yesNoAnswers;
    /// Runs while a message box is open (a test can look at the state the box interrupted).
    std::function<void(const Message&)> onMessage;
    /// How long each box stays open, in virtual milliseconds (0: it closes at once). Asked
    /// with the box's prompt when it opens; an empty function keeps every box open 0 ms.
    std::function<int(const Text& prompt)> openForMs;
    /// Runs when a box closes (the user's answer to what the box said).
    std::function<void(const Text& prompt)> onClosed;
    /// The virtual times at which boxes were open, as [from, to) in epoch milliseconds.
    std::vector<std::pair<std::int64_t, std::int64_t>> openSpans;

private:
    void holdOpen(const Text& prompt);
    SimEventLoop& loop_;
};

class RecordingSound final : public Sound
{
public:
    void beep(int frequencyHz, int durationMs) override { beeps.push_back({frequencyHz, durationMs}); }
    std::vector<std::pair<int, int>> beeps;
};

/// Deterministic: a fixed seed, and reseeding mixes in the virtual time, so the same run gives
/// the same numbers and a reseed never repeats the previous draw by itself.
class SimRandom final : public Random
{
public:
    explicit SimRandom(SimClock& clock, std::uint64_t seed = 0x5EED) : clock_(clock), state_(seed) {}
    void reseed() override;
    double next() override;
    /// Makes the next values come from this list (in [0, 1)), then the generator again.
    void script(std::vector<double> values) { scripted_.assign(values.begin(), values.end()); }
    /// Puts the generator into a known state (a backtest's seed), as if it had run to it.
    void setState(std::uint64_t state) { state_ = state; }

private:
    SimClock& clock_;
    std::uint64_t state_;
    std::deque<double> scripted_;
};

/// Another copy runs while `otherCopyRunning` is set.
class SimInstanceLock final : public InstanceLock
{
public:
    bool acquire() override { return held = !otherCopyRunning; }
    bool otherCopyRunning = false;
    bool held = false;
};

/// The screen the program captures: nothing to capture until a test shows it a page (a
/// SimBettingPage drawn on the sim's screen).
class SimScreen final : public ScreenCapture
{
public:
    bool available() override { return page != nullptr && page->available(); }
    std::optional<pagecheck::Image> capture(const pagecheck::Rect& area) override
    {
        return page != nullptr ? page->capture(area) : std::nullopt;
    }
    ScreenCapture* page = nullptr;
};

/// All of the above, wired together, with the Services bundle the program takes.
class SimPlatform
{
public:
    explicit SimPlatform(LocalDateTime start = LocalDateTime{Date{2024, 3, 15}, 12, 0, 0, 0});
    PointerPosition screenMiddle() const { return {windowing.screen.width / 2, windowing.screen.height / 2}; }

    SimClock clock;
    SimEventLoop loop{clock};
    /// The desktop's popups and grabs, shared by the input, the windowing and the probe.
    SimGrabs grabs{clock};
    ScriptedHttp http{clock};
    RecordingInput input{clock};
    SimWindowing windowing;
    SimClipboard clipboard;
    RecordingShell shell;
    MemoryKeyStore keystore;
    MemoryFiles files;
    RecordingDialogs dialogs{loop};
    RecordingSound sound;
    SimRandom random{clock};
    SimInstanceLock instance;
    RecordingTrace trace{clock};
    SimStopSignal stop{clock, loop};
    SimWindowProbe probe;
    MemoryStateStore state;
    RecordingMarker marker{clock};
    MemoryDataFiles dataFiles;
    RecordingNotifier notifier;
    ScriptedCaptureKeys captureKeys{input};
    RecordingPointGuide pointGuide;
    ScriptedFileDialog fileDialog{loop};
    SimScreen screen;
    Services services{clock, loop,    http,      input,    windowing,   clipboard,  shell,      keystore,
                      files, dialogs, sound,     random,   instance,    trace,      stop,       probe,
                      state, marker,  dataFiles, notifier, captureKeys, pointGuide, fileDialog, screen};
};

} // namespace tessaly::platform::sim
