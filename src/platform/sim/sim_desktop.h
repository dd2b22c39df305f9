#pragma once
// The sim doubles of the desktop services around calibration and the ledger file: data files in
// memory that can be torn like a crash tears them, recorded notifications, scripted capture
// keys, a recorded guide and marker, and a scripted file dialog.

#include "platform/capture_keys.h"
#include "platform/data_files.h"
#include "platform/file_dialog.h"
#include "platform/notifier.h"
#include "platform/point_guide.h"
#include "platform/sim/sim_time.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tessaly::platform::sim {

/// Files in memory under `dataFolder`; paths are joined with "/".
class MemoryDataFiles final : public DataFiles
{
public:
    Text dataDir() override { return dataFolder; }
    Text join(const Text& dir, const Text& name) override { return dir + u"/" + name; }
    std::optional<std::string> readAll(const Text& path, std::size_t maxBytes) override;
    std::optional<std::string> readTail(const Text& path, std::size_t count) override;
    bool truncate(const Text& path, std::uint64_t size) override;
    bool append(const Text& path, const std::string& bytes) override;
    bool replaceAtomically(const Text& path, const std::string& bytes) override;

    Text dataFolder = u"/sim/home/.local/share/zephrin";
    std::map<Text, std::string> contents;
    /// When set, every write fails (a full disk).
    bool failWrites = false;
    int appends = 0;
};

class RecordingNotifier final : public Notifier
{
public:
    bool notify(const Text& title, const Text& body) override
    {
        sent.push_back({title, body});
        return available;
    }
    struct Notice
    {
        Text title;
        Text body;
    };
    std::vector<Notice> sent;
    bool available = true;
};

/// Presses queued by the test come out at the next takePresses, each with where the pointer
/// was when it was queued, as a real desktop keeps the place of the key's press.
class ScriptedCaptureKeys final : public CaptureKeys
{
public:
    explicit ScriptedCaptureKeys(Input& input) : input_(input) {}
    GrabbedKeys grab() override
    {
        ++grabs;
        held = grant.take || grant.cancel;
        return grant;
    }
    void release() override { held = false; }
    std::vector<CapturePress> takePresses() override
    {
        std::vector<CapturePress> out(queued.begin(), queued.end());
        queued.clear();
        return out;
    }
    /// A press with the pointer where it is now.
    void press(CaptureKey key) { queued.push_back({key, input_.pointer()}); }

    /// The keys a grab gets (another program may hold either).
    GrabbedKeys grant{true, true};
    bool held = false;
    int grabs = 0;
    std::deque<CapturePress> queued;

private:
    Input& input_;
};

class RecordingPointGuide final : public PointGuide
{
public:
    void showGuide(const Text& message) override
    {
        guide = message;
        shown = true;
    }
    void showMarker(int x, int y, const Text& label) override
    {
        markers.push_back({x, y, label});
        shown = true;
    }
    void hide() override
    {
        shown = false;
        guide.clear();
    }
    struct Marker
    {
        int x = 0;
        int y = 0;
        Text label;
    };
    bool shown = false;
    Text guide;
    std::vector<Marker> markers;
};

/// Answers save dialogs from a queue (empty queue: cancelled). The dialog is modal as the
/// toolkit's: while it stays open (openForMs) the loop runs behind it with modalOpen() set.
class ScriptedFileDialog final : public FileDialog
{
public:
    explicit ScriptedFileDialog(SimEventLoop& loop) : loop_(loop) {}
    std::optional<Text> askSavePath(const Text& title, const Text& suggestedName, const Text&) override
    {
        const ModalScope open(loop_);
        asked.push_back({title, suggestedName});
        if (openForMs > 0)
            loop_.runFor(openForMs);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::pair<Text, Text>> asked;
    std::deque<std::optional<Text>> answers;
    /// How long the dialog stays open, in virtual milliseconds.
    int openForMs = 0;

private:
    SimEventLoop& loop_;
};

} // namespace tessaly::platform::sim
