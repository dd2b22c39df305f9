// The settings files on a real disk, in a temporary folder.
#include "platform/fs/disk_files.h"
#include "settings/settings_file.h"
#include "support/sim_app.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::settings {
namespace {

namespace stdfs = std::filesystem;

// Reads in binary so that the \r\n line ends can be compared as written. A file that cannot be
// opened gives "".
std::string Slurp(const stdfs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins the simulated services with real file access in a fresh folder for each test. SetUp builds
// disk, services and app in that order, since each is made from the one before.
struct DiskFixture : ::testing::Test
{
    stdfs::path dir;
    std::unique_ptr<platform::fs::DiskFiles> disk;
    std::unique_ptr<platform::Services> services;
    testing::SimApp t;
    std::unique_ptr<window::App> app;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tessaly-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        stdfs::create_directories(dir / "program");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // XDG_CONFIG_HOME already points into the temporary folder here, which keeps the tests
        // away from the user's own configuration.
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
        // The program folder must be writable again by now, as a user other than root cannot
        // delete entries from a read-only one.
        stdfs::remove_all(dir);
    }
};

TEST_F(DiskFixture, SaveSwitchAwayAndBackShowsTheSavedValue)
{
    t.form.Tww[3].setText(u"100,320");
    t.form.Tbts.setText(u"1,2,4");
    CmdSave_Click(*app);
    // Tww[0] to Tww[2] are empty and give three bare line ends, 6 bytes; "100,320" and its line
    // end add 9, which makes the 15 compared.
    EXPECT_EQ(Slurp(dir / "program" / "shezhi.ini").substr(0, 15), "\r\n\r\n\r\n100,320\r\n");
    // This value is not saved, so the 100,320 found at the end can only have come from the file.
    t.form.Tww[3].setText(u"5,5");
    t.selectLottery(2);
    LoadSettings(*app, t.form.settingsFileName); // lottery 2 has no file yet
    // A missing file empties the field; the 5,5 of the other lottery must not stay. The last check
    // of the test shows that loading creates no file either.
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
    // Returning false from the hook makes the save give up before the rename, as if the rename had
    // failed.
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
    // The child gets a copy of the fixture, so its hook and its new text do not reach the parent,
    // while both work on the same folder on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return from this block: it would run TearDown and delete the folder that
    // the parent still checks. Both SIGKILL and _exit end it without that.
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
    // Proves that the child died by a signal and did not reach _exit, so the save did get as far
    // as the hook.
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
    // With mode 0555 no entry can be created in the program folder, so the save must fall back to
    // the folder under XDG_CONFIG_HOME.
    EXPECT_TRUE(stdfs::exists(dir / "config" / "zephrin" / "shezhi.ini"));
}

mode_t ModeOf(const stdfs::path& p)
{
    struct stat st
    {};
    // The mask drops the file type and keeps the permission bits. A missing file gives 0, which
    // matches neither mode expected below.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A save once set 0644 whatever the file had and whatever the umask said.
TEST_F(DiskFixture, ASaveKeepsTheFilesModeAndANewFileFollowsTheUmask)
{
    const stdfs::path file = dir / "program" / "shezhi.ini";
    // The umask belongs to the whole process, so the old value is kept and put back for the tests
    // that follow.
    const mode_t oldMask = ::umask(077);
    CmdSave_Click(*app);
    EXPECT_EQ(ModeOf(file), 0600u) << "a new file: 0666 less the umask";
    ::umask(022);
    ::chmod(file.c_str(), 0640);
    // Under the umask of 022 a newly created file would get 0644, so finding 0640 afterwards shows
    // that the mode was taken from the old file.
    t.form.Tww[0].setText(u"5,5");
    CmdSave_Click(*app);
    EXPECT_EQ(ModeOf(file), 0640u) << "an existing file keeps its mode";
    ::umask(oldMask);
    // Shows that the second save really wrote; an untouched file would have kept its mode as well.
    EXPECT_EQ(Slurp(file).substr(0, 5), "5,5\r\n");
}

// A save once replaced a symbolic link by a plain file, leaving the linked file stale.
TEST_F(DiskFixture, ASaveWritesThroughASymbolicLinkToItsTarget)
{
    stdfs::create_directories(dir / "shared");
    const stdfs::path target = dir / "shared" / "lottery0.ini";
    {
        std::ofstream(target, std::ios::binary) << "1,1\r\n";
    }
    // A relative link is resolved from the folder that holds it, here program, and not from the
    // working directory. The save has to follow the same rule to find the target.
    stdfs::create_symlink("../shared/lottery0.ini", dir / "program" / "shezhi.ini");
    t.form.Tww[0].setText(u"9,9");
    CmdSave_Click(*app);
    EXPECT_TRUE(stdfs::is_symlink(dir / "program" / "shezhi.ini")) << "the link stays a link";
    EXPECT_EQ(Slurp(target).substr(0, 5), "9,9\r\n");
    t.form.Tww[0].setText(u"");
    LoadSettings(*app, u"shezhi.ini");
    EXPECT_EQ(t.form.Tww[0].text(), u"9,9");
}

// An unreadable file (no read permission) is refused like a binary one: the points go.
TEST_F(DiskFixture, AFileThatCannotBeReadEmptiesThePoints)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const stdfs::path file = dir / "program" / "shezhi.ini";
    {
        std::ofstream(file, std::ios::binary) << "1,1\r\n";
    }
    ::chmod(file.c_str(), 0200);
    // The file holds 1,1 and the field 3,3, so an empty field afterwards can be neither the file's
    // content nor the old text. Mode 0200 lets the owner write but not read.
    t.form.Tww[0].setText(u"3,3");
    LoadSettings(*app, u"shezhi.ini");
    EXPECT_EQ(t.form.Tww[0].text(), u"");
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(t.sim.dialogs.messages[0].prompt.starts_with(u"配置文件无法读取"));
}

} // namespace
} // namespace tessaly::settings
