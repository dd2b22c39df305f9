// The window guard's record against the window the user calibrated: titles that a record line
// cannot hold as they are, and records that cannot be trusted.
#include "safety/window_guard.h"
#include "sim/cycle/cycle_world.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

const window::ScreenPoint kBetButton{800, 600};
const platform::TopWindow kEditor{u"gedit.Gedit", u"notes.txt"};

struct Guard : ::testing::Test
{
    CycleWorld w{LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}};
    void SetUp() override
    {
        ASSERT_TRUE(w.start());
        w.calibrate();
    }
    void place(const platform::TopWindow& window) { w.t.sim.probe.windows = {{0, 200, 1000, 700, window}}; }
    Text check() { return safety::CheckWindowGuard(w.t.app, kBetButton); }
    /// The companion file of the settings file, as the save wrote it.
    std::string& record()
    {
        for (auto& [path, bytes] : w.t.sim.files.contents) {
            if (path.ends_with(u".window"))
                return bytes;
        }
        ADD_FAILURE() << "no record was written";
        static std::string none;
        return none;
    }
};

// The same window as at the save passes, another is refused, for a plain title, one with a line
// break, and one far longer than a line of the record may be.
class GuardTitle : public Guard, public ::testing::WithParamInterface<Text>
{};

TEST_P(GuardTitle, TheSameWindowPassesAndAnotherIsRefused)
{
    place({u"chromium.Chromium", GetParam()});
    w.t.form.CmdSave.click();
    EXPECT_TRUE(check().empty()) << "the calibrated window itself is refused";
    place(kEditor);
    EXPECT_FALSE(check().empty()) << "another window under the bet button is let through";
    // A window whose title differs only past what the record keeps counts as the same one.
    place({u"chromium.Chromium", GetParam() + u"x"});
    if (GetParam().size() < 512 && GetParam().find(u'\n') == Text::npos) {
        EXPECT_FALSE(check().empty());
    }
}
INSTANTIATE_TEST_SUITE_P(Titles, GuardTitle,
                         ::testing::Values(Text(u"投注 - 平台"), Text(u"第一行\n第二行"), Text(1500, u'投'),
                                           Text(511, u'a') + u"\U0001F600" + Text(100, u'b')),
                         [](const auto& i) { return "t" + std::to_string(i.index); });

// Only a missing record means no check; a record that cannot be read or is not a record stops.
TEST_F(Guard, ARecordThatCannotBeTrustedStopsTheEntry)
{
    place({u"chromium.Chromium", u"Betting page"});
    w.t.form.CmdSave.click();
    ASSERT_TRUE(check().empty());
    record() = "garbage without keys";
    EXPECT_FALSE(check().empty()) << "a corrupt record checks nothing";
    record() = std::string(20000, 'x');
    EXPECT_FALSE(check().empty()) << "a record too large to read checks nothing";
    record() = "";
    EXPECT_TRUE(check().empty()) << "an empty record (no window at the save) checks nothing";
}

} // namespace
} // namespace tessaly::testing
