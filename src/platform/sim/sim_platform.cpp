#include "platform/sim/sim_platform.h"

#include <algorithm>

namespace tessaly::platform::sim {

void RecordingInput::moveTo(int x, int y)
{
    // The position is kept because a click carries no coordinates of its own: leftClick records
    // whatever was set last, here or by setPointer.
    pointer_ = {x, y};
    events_.push_back({InputEvent::Kind::Move, clock_.nowMs(), x, y, 0});
}

void RecordingInput::leftClick()
{
    const bool intoGrab = grabs_ != nullptr && grabs_->pointerHeld();
    events_.push_back({InputEvent::Kind::Click, clock_.nowMs(), pointer_.x, pointer_.y, 0, intoGrab});
    // A click outside an open menu closes it, and the menu takes the click.
    if (intoGrab && grabs_->ownPopupOpen && !grabs_->ownPopupStaysOpen)
        grabs_->ownPopupOpen = false;
}

void RecordingInput::keyDown(int virtualKey)
{
    const bool intoGrab = grabs_ != nullptr && grabs_->keyboardHeld();
    events_.push_back({InputEvent::Kind::KeyDown, clock_.nowMs(), 0, 0, virtualKey, intoGrab});
}

void RecordingInput::keyUp(int virtualKey)
{
    const bool intoGrab = grabs_ != nullptr && grabs_->keyboardHeld();
    events_.push_back({InputEvent::Kind::KeyUp, clock_.nowMs(), 0, 0, virtualKey, intoGrab});
}

std::vector<std::string> RecordingInput::script() const
{
    std::vector<std::string> out;
    for (const InputEvent& e : events_) {
        switch (e.kind) {
        case InputEvent::Kind::Move:
            out.push_back("move " + std::to_string(e.x) + "," + std::to_string(e.y));
            break;
        case InputEvent::Kind::Click:
            out.push_back("click " + std::to_string(e.x) + "," + std::to_string(e.y));
            break;
        case InputEvent::Kind::KeyDown:
            out.push_back("down " + std::to_string(e.key));
            break;
        case InputEvent::Kind::KeyUp:
            out.push_back("up " + std::to_string(e.key));
            break;
        }
    }
    return out;
}

Text ScriptedHttp::get(const Text& url)
{
    // Recorded before the latency passes, so atMs is the time the request began.
    requests_.push_back({url, clock_.nowMs()});
    Answer a;
    // A fixed answer wins over the responder; with neither, the default Answer gives an empty body
    // and no delay.
    if (const auto it = fixed_.find(url); it != fixed_.end())
        a = it->second;
    else if (responder_)
        a = responder_(url);
    // A download blocks the thread: virtual time passes and no event runs.
    if (a.latencyMs > 0)
        clock_.advance(a.latencyMs);
    return a.body;
}

void ScriptedHttp::answer(const Text& url, Text body, int latencyMs)
{
    fixed_[url] = Answer{std::move(body), latencyMs};
}

bool RecordingShell::openUrl(const Text& url)
{
    openedUrls.push_back(url);
    return succeed;
}

bool RecordingShell::start(const Text& program, const std::vector<Text>& arguments, WindowShow show)
{
    started.push_back({program, arguments, show});
    return succeed;
}

bool MemoryKeyStore::createKey(const Text& keyPath)
{
    if (!available)
        return false;
    // Indexing adds an empty key if there is none and leaves the values of an existing one alone.
    keys[keyPath];
    return true;
}

KeyWrite MemoryKeyStore::setValue(const Text& keyPath, const Text& valueName, const Text& value)
{
    if (!available)
        return KeyWrite::Failed;
    if (answersLate) {
        pendingWrites.push_back({keyPath, valueName, value});
        return KeyWrite::NotConfirmed;
    }
    keys[keyPath][valueName] = value;
    return KeyWrite::Stored;
}

void MemoryKeyStore::finishLateWrites()
{
    // Applied in the order made, so of two late writes to the same value the second one stands.
    for (const Write& w : pendingWrites)
        keys[w.keyPath][w.valueName] = w.value;
    pendingWrites.clear();
}

KeyLookup MemoryKeyStore::lookup(const Text& keyPath, const Text& valueName)
{
    // Kept apart from Missing, so the caller can tell a silent store from one that lacks the
    // value.
    if (!available || answersLate)
        return {KeyAnswer::NoAnswer, {}};
    const auto key = keys.find(keyPath);
    if (key == keys.end())
        return {KeyAnswer::Missing, {}};
    const auto v = key->second.find(valueName);
    if (v == key->second.end())
        return {KeyAnswer::Missing, {}};
    return {KeyAnswer::Found, v->second};
}

Text MemoryFiles::join(const Text& dir, const Text& name)
{
    if (dir.empty())
        return name;
    return dir.back() == u'/' ? dir + name : dir + u"/" + name;
}

bool MemoryFiles::exists(const Text& path)
{
    if (contents.count(path) != 0)
        return true;
    // Folders have no entries of their own; one exists when a file lies below it. The slash keeps
    // "/a/b" from matching a file such as "/a/bc".
    const Text prefix = path + u"/";
    return std::any_of(contents.begin(), contents.end(),
                       [&prefix](const auto& entry) { return entry.first.starts_with(prefix); });
}

bool MemoryFiles::isWritableDir(const Text& dir)
{
    // Compares the whole path, so a listed folder does not cover its subfolders.
    return std::find(readOnlyDirs.begin(), readOnlyDirs.end(), dir) == readOnlyDirs.end();
}

std::optional<std::string> MemoryFiles::readAll(const Text& path, std::size_t maxBytes)
{
    const auto it = contents.find(path);
    if (it == contents.end() || it->second.size() > maxBytes)
        return std::nullopt;
    return it->second;
}

bool MemoryFiles::replaceAtomically(const Text& path, const std::string& bytes)
{
    const auto slash = path.rfind(u'/');
    const Text dir = slash == Text::npos ? Text() : path.substr(0, slash);
    // Either cause of failure uses up failNextWrite, and the old content stays. A path without a
    // slash is checked against the empty folder name.
    if (failNextWrite || !isWritableDir(dir)) {
        failNextWrite = false;
        return false;
    }
    contents[path] = bytes;
    return true;
}

void RecordingDialogs::holdOpen(const Text& prompt)
{
    const int ms = openForMs ? openForMs(prompt) : 0;
    const std::int64_t from = loop_.nowMs();
    if (ms > 0)
        loop_.runFor(ms);
    // Added at closing, so a box opened while another waits is listed before it. One open for 0 ms
    // leaves an empty span with equal ends.
    openSpans.emplace_back(from, loop_.nowMs());
    if (onClosed)
        onClosed(prompt);
}

void RecordingDialogs::messageBox(const Text& prompt, const Text& title, MessageIcon icon)
{
    // Lives until the method returns, so the loop counts the box as open during onMessage, the
    // wait and onClosed.
    const ModalScope open(loop_);
    messages.push_back({prompt, title, icon});
    if (onMessage)
        onMessage(messages.back());
    holdOpen(prompt);
}

std::optional<Text> RecordingDialogs::inputBox(const Text& prompt, const Text& title,
                                               const Text& defaultAnswer)
{
    const ModalScope open(loop_);
    inputs.push_back({prompt, title, defaultAnswer});
    holdOpen(prompt);
    // Checked after the box has closed, so an answer queued while it was open still counts. A
    // queued nullopt cancels this one box and leaves later answers in place.
    if (answers.empty())
        return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

bool RecordingDialogs::yesNoBox(const Text& prompt, const Text& title)
{
    const ModalScope open(loop_);
    questions.push_back({prompt, title, MessageIcon::None});
    holdOpen(prompt);
    if (yesNoAnswers.empty())
        return false;
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
}

void SimRandom::reseed()
{
    // splitmix64 of the state and the virtual time
    state_ ^= static_cast<std::uint64_t>(clock_.nowMs()) + 0x9E3779B97F4A7C15ULL;
}

double SimRandom::next()
{
    // Scripted values leave the generator's state untouched, and a reseed does not drop them.
    if (!scripted_.empty()) {
        const double v = scripted_.front();
        scripted_.pop_front();
        return v;
    }
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is
    // 1/2^53. The largest result is therefore 1 - 2^-53, never 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

SimPlatform::SimPlatform(LocalDateTime start) : clock(start)
{
    // The user's pointer rests in the middle of the screen, clear of the fail-safe corner.
    input.setPointer(screenMiddle().x, screenMiddle().y);
    input.setGrabs(&grabs);
    windowing.grabs = &grabs;
    probe.grabs = &grabs;
}

} // namespace tessaly::platform::sim
