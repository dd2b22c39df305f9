#pragma once
// Doubles of the operator-safety services: a hot key pressed at a virtual time, windows placed
// on the screen by the test, a state folder in memory that can refuse to write, and the marks
// of a dry run recorded with their virtual time.

#include "platform/marker.h"
#include "platform/sim/sim_time.h"
#include "platform/state_store.h"
#include "platform/stop_signal.h"
#include "platform/window_probe.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform::sim {

/// The hot key. `press()` is the user pressing it now: outside a wait it arrives as a posted
/// event; `pressAt(ms)` presses it at a virtual time, which also cuts a wait short that runs then.
class SimStopSignal final : public StopSignal
{
public:
    SimStopSignal(SimClock& clock, SimEventLoop& loop) : clock_(clock), loop_(loop) {}

    bool sleepUnlessStopped(EventLoop& loop, int ms) override
    {
        if (requested_)
            return true;
        const std::int64_t end = clock_.nowMs() + ms;
        if (pressAtMs_ && *pressAtMs_ <= end) {
            const std::int64_t until = std::max(*pressAtMs_, clock_.nowMs());
            loop.sleep(static_cast<int>(until - clock_.nowMs()));
            pressAtMs_.reset();
            requested_ = true;
            return true;
        }
        loop.sleep(ms);
        return false;
    }
    bool takeRequest() override
    {
        const bool was = requested_;
        requested_ = false;
        return was;
    }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    void press()
    {
        requested_ = true;
        loop_.post([this] {
            if (requested_ && handler_)
                handler_();
        });
    }
    /// A press at a virtual time; outside a wait it arrives as an event at that time.
    void pressAt(std::int64_t atMs)
    {
        pressAtMs_ = atMs;
        loop_.at(atMs, [this, atMs] {
            if (pressAtMs_ == atMs) {
                pressAtMs_.reset();
                press();
            }
        });
    }

private:
    SimClock& clock_;
    SimEventLoop& loop_;
    bool requested_ = false;
    std::optional<std::int64_t> pressAtMs_;
    std::function<void()> handler_;
};

/// Who holds the pointer and the keyboard on the sim's desktop: an open popup of the program's
/// own window (a toolkit's menu or drop-down list grabs both while it is open) or another client,
/// from a virtual moment on (a grab can begin in the middle of an entry's wait). A click while the
/// pointer is held, and a key while the keyboard is, go to the holder and never reach the page;
/// the first click into a popup that closes closes it, as a click outside a menu does.
class SimGrabs
{
public:
    explicit SimGrabs(const SimClock& clock) : clock_(clock) {}
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    /// A menu or drop-down list of the program's own is open (the loop runs on meanwhile).
    bool ownPopupOpen = false;
    /// That popup will not close, whether asked or clicked.
    bool ownPopupStaysOpen = false;
    /// Another client holds the pointer or the keyboard from these virtual moments on.
    std::int64_t otherPointerFromMs = kNever;
    std::int64_t otherKeyboardFromMs = kNever;
    void grabPointerNow() { otherPointerFromMs = clock_.nowMs(); }
    void grabKeyboardNow() { otherKeyboardFromMs = clock_.nowMs(); }

    bool pointerHeld() const { return ownPopupOpen || clock_.nowMs() >= otherPointerFromMs; }
    bool keyboardHeld() const { return ownPopupOpen || clock_.nowMs() >= otherKeyboardFromMs; }

private:
    const SimClock& clock_;
};

/// Windows as rectangles, topmost first; the first that holds the point answers. The grabs are
/// the sim desktop's, when the platform hands them over.
class SimWindowProbe final : public WindowProbe
{
public:
    struct Placed
    {
        int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
        TopWindow window;
    };
    bool available() override { return present; }
    std::optional<TopWindow> topWindowAt(int x, int y) override
    {
        ++probes;
        for (const Placed& p : windows) {
            if (x >= p.left && x < p.right && y >= p.top && y < p.bottom)
                return p.window;
        }
        return std::nullopt;
    }
    Grab grabHeld() override
    {
        ++grabProbes;
        if (grabs == nullptr)
            return Grab::Nothing;
        return grabs->pointerHeld() ? Grab::Pointer : grabs->keyboardHeld() ? Grab::Keyboard : Grab::Nothing;
    }
    bool present = true;
    std::vector<Placed> windows;
    int probes = 0;
    const SimGrabs* grabs = nullptr;
    int grabProbes = 0;
};

class MemoryStateStore final : public StateStore
{
public:
    Text location() override { return u"/sim/home/.local/state/zephrin"; }
    bool exists(const Text& name) override { return files.count(name) > 0; }
    std::optional<std::string> read(const Text& name, std::size_t maxBytes) override
    {
        const auto it = files.find(name);
        if (it == files.end() || it->second.size() > maxBytes)
            return std::nullopt;
        return it->second;
    }
    bool appendDurably(const Text& name, const std::string& bytes) override
    {
        if (failWrites)
            return false;
        files[name] += bytes;
        return true;
    }
    bool replaceDurably(const Text& name, const std::string& bytes) override
    {
        if (failWrites)
            return false;
        files[name] = bytes;
        return true;
    }
    std::map<Text, std::string> files;
    /// The disk is full or the folder read-only: every append and replace fails.
    bool failWrites = false;
};

class RecordingMarker final : public Marker
{
public:
    explicit RecordingMarker(SimClock& clock) : clock_(clock) {}
    struct Mark
    {
        int x = 0, y = 0, step = 0;
        std::int64_t atMs = 0;
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    void show(int x, int y, int step) override
    {
        marks.push_back({x, y, step, clock_.nowMs()});
        visible = true;
    }
    void hide() override { visible = false; }
    std::vector<Mark> marks;
    bool visible = false;

private:
    SimClock& clock_;
};

} // namespace tessaly::platform::sim
