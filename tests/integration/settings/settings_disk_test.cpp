// The settings files on a real disk, in a temporary folder.
#include "platform/fs/disk_files.h"
#include "settings/settings_file.h"
#include "support/sim_app.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::settings {
namespace {

namespace stdfs = std::filesystem;

std::string Slurp(const stdfs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DiskFixture : ::testing::Test
{
    stdfs::path dir;
    std::unique_ptr<platform::fs::DiskFiles> disk;
    std::unique_ptr<platform::Services> services;
    testing::SimApp t;
    std::unique_ptr<window::App> app;

    void SetUp() override
    {
        char pattern[] = "/tmp/tessaly-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        stdfs::create_directories(dir / "program");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        disk = std::make_unique<platform::fs::DiskFiles>(FromUtf8((dir / "program").string()));
        auto& s = t.sim;
        services.reset(new platform::Services{s.clock, s.loop, s.http, s.input, s.windowing, s.clipboard,
                                              s.shell, s.keystore, *disk, s.dialogs, s.sound, s.random,
                                              s.instance});
        app = std::make_unique<window::App>(window::App{t.form, *services, t.deploy});
        t.selectLottery(0);
    }
    void TearDown() override
    {
        ::chmod((dir / "program").c_str(), 0755);
        stdfs::remove_all(dir);
    }
};

TEST_F(DiskFixture, SaveSwitchAwayAndBackShowsTheSavedValue)
{
    t.form.Tww[3].setText(u"100,320");
    t.form.Tbts.setText(u"1,2,4");
    CmdSave_Click(*app);
    EXPECT_EQ(Slurp(dir / "program" / "shezhi.ini").substr(0, 15), "\r\n\r\n\r\n100,320\r\n");
    t.form.Tww[3].setText(u"5,5");
    t.selectLottery(2);
    LoadSettings(*app, t.form.settingsFileName); // lottery 2 has no file yet
    EXPECT_EQ(t.form.Tww[3].text(), u"");
    t.selectLottery(0);
    LoadSettings(*app, t.form.settingsFileName);
    EXPECT_EQ(t.form.Tww[3].text(), u"100,320");
    EXPECT_FALSE(stdfs::exists(dir / "program" / "shezhi2.ini"));
}

TEST_F(DiskFixture, AFailedRenameLeavesTheOldFileWhole)
{
    t.form.Tww[0].setText(u"1,1");
    CmdSave_Click(*app);
    const std::string before = Slurp(dir / "program" / "shezhi.ini");
    disk->beforeRename = [](const std::string&) { return false; };
    t.form.Tww[0].setText(u"2,2");
    CmdSave_Click(*app);
    EXPECT_EQ(Slurp(dir / "program" / "shezhi.ini"), before);
}

TEST_F(DiskFixture, AProcessKilledBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    t.form.Tww[0].setText(u"1,1");
    CmdSave_Click(*app);
    const std::string before = Slurp(dir / "program" / "shezhi.ini");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        disk->beforeRename = [](const std::string&) {
            ::raise(SIGKILL); // the power fails with the new file written, not yet renamed
            return true;
        };
        t.form.Tww[0].setText(u"2,2");
        CmdSave_Click(*app);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Slurp(dir / "program" / "shezhi.ini"), before);
    // The next load reads the old file, not the orphaned temporary one.
    t.form.Tww[0].setText(u"");
    LoadSettings(*app, u"shezhi.ini");
    EXPECT_EQ(t.form.Tww[0].text(), u"1,1");
}

TEST_F(DiskFixture, AReadOnlyProgramFolderSavesIntoTheUserFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the sim test covers the rule";
    ::chmod((dir / "program").c_str(), 0555);
    t.form.Tww[1].setText(u"7,7");
    CmdSave_Click(*app);
    EXPECT_TRUE(stdfs::exists(dir / "config" / "zephrin" / "shezhi.ini"));
}

} // namespace
} // namespace tessaly::settings
