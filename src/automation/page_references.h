#pragma once
// The page references of the calibration: what each point of the betting page looked like when
// 试点 (or the end of 取点) took it, kept per lottery in the state folder and loaded with the
// lottery. A bet entry compares the page with them before and after each click; a point whose
// box no longer holds the point its references were taken at has none.

#include "base/text.h"
#include "pagecheck/references.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::window {
struct App;
class Form1;
} // namespace tessaly::window

namespace tessaly::automation {

/// The page's rows by name, as the stop lines and the report of the references name their buttons.
inline constexpr std::array<TextView, pagecheck::PageReferences::kRows> kPageRowNames = {
    u"万位", u"千位", u"百位", u"十位", u"个位"};

/// The state folder's file of a lottery's references: "page-HN60.ref" for the feed "/HN60.json".
/// None for a feed whose name (without its "/" and ".json") holds anything but A-Z, a-z, 0-9,
/// "_" and "-": no feed name may reach another path.
[[nodiscard]] std::optional<Text> PageReferencesFileName(TextView feedName);

/// Far above 50 buttons' two looks and the two other points, far below anything that could hurt.
inline constexpr std::size_t kMaxPageReferencesBytes = 1024 * 1024;

/// The file's bytes: a versioned header, the page kind, each point with its looks, a checksum.
[[nodiscard]] std::string EncodePageReferences(const pagecheck::PageReferences& references);
/// The references a file holds; none for bytes that are not a whole file of this version (cut
/// short, too long, another version, a damaged byte, an impossible image size).
[[nodiscard]] std::optional<pagecheck::PageReferences> DecodePageReferences(std::string_view bytes);

/// At start and at a lottery switch: the window's lottery's references into
/// Form1::pageReferences, none when it has no file. A file that cannot be read whole or does not
/// parse counts as none, and the user is told once per run.
void LoadPageReferences(window::App& app);
/// Stores the references as the window's lottery's file (replacing it whole) and holds them in
/// Form1::pageReferences; false when the file could not be written (they are held all the same,
/// for this run).
bool StorePageReferences(window::App& app, const pagecheck::PageReferences& references);

/// True when the window holds references, taken at every point the bet entry uses as the window
/// stands now: the ten digit buttons of the row chosen in Combo1, the multiplier field and the
/// bet button, each with its looks.
[[nodiscard]] bool PageReferencesUsable(const window::Form1& form);

/// The references of each point whose box no longer holds the point they were taken at are
/// dropped (a Change of a point box, of Texcha): they would compare the page elsewhere.
void DropStaleReferences(window::Form1& form);

/// What taking the references found, for the user.
struct ReferencesTaken
{
    pagecheck::PageReferences references;
    /// The points that got no references, by name ("万位 数字3"), and why.
    std::vector<Text> without;
    /// A digit stayed selected after its second click: the user clears the page.
    bool pageLeftSelected = false;
    /// The stop hot key (or the fail-safe corner) ended the taking: nothing is kept.
    bool stopped = false;
};

/// Takes the references at the window's points on a screen that can capture: each digit button
/// of each row clicked twice (selected, then unselected again) with a capture before and after
/// each click, the multiplier field and the bet button captured; no bet is clicked. Rows 1 .. 4
/// that look like row 0 and select as it does share its selected looks, so only one of their
/// buttons is clicked.
[[nodiscard]] ReferencesTaken TakePageReferences(window::App& app);

/// 试点 and the end of 取点: when the screen can capture, a box says what will happen and that
/// nothing is bet; on Yes the references are taken, the page kind asked, the whole set stored
/// and the user told what was found. Nothing where the screen cannot capture.
void CalibratePageReferences(window::App& app);

/// A Change of a point box drops its stale references; a lottery switch loads the new lottery's.
void WirePageReferences(window::App& app);

} // namespace tessaly::automation
