// The scripts that run Zephrin as its user would (the demo, the real-time run) press its buttons
// with real pointer clicks at the places the layout table gives: scripts/lib/zephrin.sh. Here the
// view is shown away from the screen's corner and the script clicks each control by name; the
// click must reach that control of the model and no other.
#include "gui_support.h"
#include "platform/qt/qt_view.h"
#include "support/sim_app.h"

#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace tessaly::platform::qt {
namespace {

bool Have(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct Case
{
    const char* name; // the control's name, as the script takes it
    const char* where;
};

TEST(ScriptClick, ReachesTheNamedControlWhereverTheWindowIs)
{
    TESSALY_REQUIRE_DISPLAY();
    if (!Have("xdotool"))
        GTEST_SKIP() << "no xdotool";
    testing::SimApp t;
    window::Form1& f = t.form;
    QtView view(f);
    f.Cmdstop.setEnabled(true);
    view.flush();
    QWidget* main = view.mainWindow();
    main->move(137, 61);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->raise();
    main->activateWindow();

    std::map<std::string, int> clicks;
    const std::map<std::string, window::Control*> controls{
        {"Cmdzidong", &f.Cmdzidong}, {"Cmdstop", &f.Cmdstop}, {"CmdSave", &f.CmdSave}, {"Ctj", &f.Ctj},
        {"Check4", &f.Check4},
    };
    f.Cmdzidong.onClick = [&clicks] { ++clicks["Cmdzidong"]; };
    f.Cmdstop.onClick = [&clicks] { ++clicks["Cmdstop"]; };
    f.CmdSave.onClick = [&clicks] { ++clicks["CmdSave"]; };
    f.Ctj.onClick = [&clicks] { ++clicks["Ctj"]; };
    f.Check4.onClick = [&clicks] { ++clicks["Check4"]; };

    const Case cases[] = {
        {"Cmdzidong", "a button of the first frame"},
        {"Cmdstop", "its neighbour, 38 px to the right"},
        {"CmdSave", "a button of the second frame"},
        {"Ctj", "a button placed in the window itself"},
        {"Check4", "a check box of the frame inside the third frame"},
    };
    const std::string lib = std::string(TESSALY_SOURCE_DIR) + "/scripts/lib/zephrin.sh";
    const std::string window = std::to_string(main->winId());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.where);
        clicks.clear();
        const std::string command =
            "bash -c '. \"" + lib + "\" && press_control " + window + " " + c.name + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (int waited = 0; waited < 2000 && clicks[c.name] == 0; waited += 20)
            QTest::qWait(20);
        EXPECT_EQ(clicks[c.name], 1);
        for (const auto& [name, control] : controls) {
            if (name != c.name) {
                EXPECT_EQ(clicks[name], 0) << name << " caught the click";
            }
        }
    }
}

} // namespace
} // namespace tessaly::platform::qt
