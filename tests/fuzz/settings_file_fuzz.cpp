// The settings-file loader: the input is the lottery's file as it lies on disk.
#include "base/convert.h"
#include "chrome/chrome.h"
#include "fuzz_check.h"
#include "settings/settings_file.h"
#include "stake/stake_sequence.h"
#include "support/sim_app.h"

#include <algorithm>
#include <array>

namespace {

using namespace tessaly;

// The 19 boxes of the file, in its order.
std::array<window::TextBox*, 19> FileBoxes(window::Form1& f)
{
    return {&f.Tww[0], &f.Tww[1],  &f.Tww[2],  &f.Tww[3], &f.Tww[4], &f.Tww[5], &f.Tww[6],
            &f.Tww[7], &f.Tww[8],  &f.Tww[9],  &f.Tbt,    &f.Tok,    &f.Twj,    &f.Tbts,
            &f.Text6,  &f.Tww[10], &f.Tww[11], &f.Texcha, &f.Twj1};
}

std::array<Text, 19> Texts(window::Form1& f)
{
    std::array<Text, 19> texts;
    const auto boxes = FileBoxes(f);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        texts[i] = boxes[i]->text();
    return texts;
}

bool IsValidUtf8Text(std::string_view bytes)
{
    return bytes.find('\0') == std::string_view::npos && FromUtf8(bytes).find(u'\uFFFD') == Text::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Bytes(data, size);
    testing::SimApp t;
    t.selectLottery(0);
    stake::WireStake(t.app);
    settings::WireSettings(t.app);
    window::Form1& f = t.form;
    const auto boxes = FileBoxes(f);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(u"before " + FormatInt(static_cast<std::int64_t>(i)));
    const auto before = Texts(f);

    const Text path = t.sim.files.join(settings::SettingsDir(t.app), f.settingsFileName);
    t.sim.files.contents[path] = std::string(bytes);
    settings::LoadSettings(t.app, f.settingsFileName);
    const auto loaded = Texts(f);

    if (!IsValidUtf8Text(bytes)) {
        // No text of ours: like a missing file, the coordinate boxes are emptied (no point of
        // another lottery stays to be clicked), the others keep their texts, and the user is
        // told once.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const bool coordinate = (i <= 11 && i != 13) || i == 15 || i == 16 || i == 17;
            const bool kept = i == 12 || i == 13 || i == 14 || i == 18; // Twj, Tbts, Text6, Twj1
            FUZZ_CHECK(kept == !coordinate, "box table");
            FUZZ_CHECK(loaded[i] == (kept ? before[i] : Text()),
                       "box " + std::to_string(i) + " after a refused file");
        }
        FUZZ_CHECK(t.sim.dialogs.messages.size() == 1, "no single message for a file that is no text");
        return 0;
    }
    FUZZ_CHECK(t.sim.dialogs.messages.empty(), "a message for a readable file");

    // Line i of the file is box i; a CR before the LF is the line ending, not part of the text;
    // byte-order marks in front of the first line are none of its text.
    Text whole = FromUtf8(bytes);
    while (!whole.empty() && whole.front() == u'\uFEFF')
        whole.erase(0, 1);
    std::vector<Text> lines = Split(whole, u"\n");
    for (Text& line : lines) {
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
    }
    if (lines.back().empty())
        lines.pop_back(); // after the last line ending (a lone CR there ends the file too)
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Text expected = before[i];
        if (i < lines.size()) {
            expected = lines[i];
            // A box with a character limit keeps the first characters (Text6 holds two), and
            // never half of a character outside the basic plane.
            const auto limit = static_cast<std::size_t>(boxes[i]->maxLength());
            if (limit > 0 && expected.size() > limit) {
                const bool split = expected[limit - 1] >= 0xD800 && expected[limit - 1] <= 0xDBFF;
                expected = Left(expected, split ? limit - 1 : limit);
            }
        }
        FUZZ_CHECK(loaded[i] == expected,
                   "box " + std::to_string(i) + " holds \"" + ToUtf8(loaded[i]) + "\"");
        FUZZ_CHECK(loaded[i].find(u'\n') == Text::npos, "a line feed inside box " + std::to_string(i));
    }
    // The stake sequence follows the loaded Tbts.
    FUZZ_CHECK(f.stakeSequenceText == f.Tbts.text(), "stakeSequenceText");
    FUZZ_CHECK(Join(f.stakeSequence, u",") == f.Tbts.text(), "stakeSequence");

    // What is loaded saves to a file that loads to the same boxes: a save never loses a setting
    // and never moves one into another box. A value the file cannot hold (a lone CR inside a
    // line) is refused with a message, and the file stays as it was.
    f.Txtkey.setText(u"K-fuzz");
    const bool holdsBreak = std::any_of(loaded.begin(), loaded.end(),
                                        [](const Text& v) { return v.find_first_of(u"\r\n") != Text::npos; });
    settings::CmdSave_Click(t.app);
    const std::string saved = t.sim.files.contents.at(path);
    if (holdsBreak) {
        FUZZ_CHECK(saved == bytes, "a save with a line break in a box changed the file");
        FUZZ_CHECK(t.sim.dialogs.messages.size() == 1, "no single message for a line break");
    } else {
        FUZZ_CHECK(saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "\r\n") == 0,
                   "no CR LF at the end");
        for (window::TextBox* box : boxes)
            box->setText(u"changed");
        settings::LoadSettings(t.app, f.settingsFileName);
        FUZZ_CHECK(Texts(f) == loaded, "the saved file does not load back to the same boxes: " + saved);
        FUZZ_CHECK(t.sim.dialogs.messages.empty(), "a message after a save and a load");
    }
    if (bytes.find("K-fuzz") == std::string_view::npos)
        FUZZ_CHECK(saved.find("K-fuzz") == std::string::npos, "the access key went into the settings file");

    // The same text entered through the view (paste, drop, input method: the one gate) into
    // every box, each line on its own and all of it at once: whatever a box takes, a save
    // writes and a load gives back to that box and no other.
    chrome::WireChrome(t.app);
    t.sim.dialogs.messages.clear();
    std::vector<Text> pieces = lines;
    pieces.push_back(FromUtf8(bytes));
    for (const Text& piece : pieces) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(u"v" + FormatInt(static_cast<std::int64_t>(i)));
        for (window::TextBox* box : boxes) {
            if (box->insertAllowed(piece))
                box->setText(piece);
        }
        const auto entered = Texts(f);
        settings::CmdSave_Click(t.app);
        FUZZ_CHECK(t.sim.dialogs.messages.empty(), "the view let in what a save refuses: " + ToUtf8(piece));
        for (window::TextBox* box : boxes)
            box->setText(u"changed");
        settings::LoadSettings(t.app, f.settingsFileName);
        FUZZ_CHECK(Texts(f) == entered,
                   "text entered through the view came back elsewhere: " + ToUtf8(piece));
        t.sim.dialogs.messages.clear();
    }
    return 0;
}
