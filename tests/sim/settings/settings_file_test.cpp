#include "settings/registry.h"
#include "settings/settings_file.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>

namespace tessaly::settings {
namespace {

struct SettingsFixture : ::testing::Test
{
    testing::SimApp t;
    window::Form1& f = t.form;
    platform::sim::MemoryFiles& files = t.sim.files;

    void SetUp() override { t.selectLottery(0); }

    void fillCalibration()
    {
        for (std::size_t i = 0; i < 12; ++i)
            f.Tww[i].setText(FromAscii(std::to_string(100 + i) + "," + std::to_string(200 + i)));
        f.Tbt.setText(u"50,60");
        f.Tok.setText(u"70,80");
        f.Twj.setText(u"90,91");
        f.Tbts.setText(u"1,2,4,8");
        f.Text6.setText(u"6");
        f.Texcha.setText(u"40");
        f.Twj1.setText(u"5,6");
    }
    std::string fileAt(const char16_t* name) { return files.contents.at(Text(u"/sim/program/") + name); }
};

TEST_F(SettingsFixture, SaveWritesNineteenCrLfLinesInTheFileOrder)
{
    fillCalibration();
    CmdSave_Click(t.app);
    EXPECT_EQ(fileAt(u"shezhi.ini"), "100,200\r\n101,201\r\n102,202\r\n103,203\r\n104,204\r\n105,205\r\n"
                                     "106,206\r\n107,207\r\n108,208\r\n109,209\r\n50,60\r\n70,80\r\n90,91\r\n"
                                     "1,2,4,8\r\n6\r\n110,210\r\n111,211\r\n40\r\n5,6\r\n");
    EXPECT_TRUE(t.sim.dialogs.messages.empty()); // no message confirms a save
}

TEST_F(SettingsFixture, SavedValuesComeBackAfterAChange)
{
    fillCalibration();
    CmdSave_Click(t.app);
    f.Tww[3].setText(u"9,9");
    f.Tbts.setText(u"5");
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[3].text(), u"103,203");
    EXPECT_EQ(f.Tbts.text(), u"1,2,4,8");
    EXPECT_EQ(f.stakeSequenceText, u"1,2,4,8");
    EXPECT_EQ(f.stakeSequence, (std::vector<Text>{u"1", u"2", u"4", u"8"}));
}

TEST_F(SettingsFixture, ASaveWritesTheSelectedLotteryOnly)
{
    files.contents[u"/sim/program/shezhi.ini"] = "old\r\n";
    t.selectLottery(2);
    CmdSave_Click(t.app);
    EXPECT_EQ(files.contents.count(u"/sim/program/shezhi2.ini"), 1u);
    EXPECT_EQ(fileAt(u"shezhi.ini"), "old\r\n");
}

TEST_F(SettingsFixture, AMissingFileEmptiesTheCoordinatesKeepsTheRestAndSaysSo)
{
    fillCalibration();
    LoadSettings(t.app, u"shezhi5.ini");
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(f.Tww[i].text(), u"") << i;
    EXPECT_EQ(f.Tbt.text(), u"");
    EXPECT_EQ(f.Tok.text(), u"");
    EXPECT_EQ(f.Texcha.text(), u"");
    EXPECT_EQ(f.Twj.text(), u"90,91");
    EXPECT_EQ(f.Tbts.text(), u"1,2,4,8");
    EXPECT_EQ(f.Text6.text(), u"6");
    EXPECT_EQ(f.Twj1.text(), u"5,6");
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.sim.dialogs.messages[0].prompt, u"配置文件不存在，请配置后重启本程序生效");
    EXPECT_EQ(t.sim.dialogs.messages[0].title, u"越南河内一分彩设置");
    EXPECT_EQ(t.sim.dialogs.messages[0].icon, platform::MessageIcon::Information);
}

TEST_F(SettingsFixture, AShortFileFillsWhatItHasAndBareLineFeedsReadTheSame)
{
    fillCalibration();
    files.contents[u"/sim/program/shezhi.ini"] = "1,1\n2,2\r\n3,3";
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
    EXPECT_EQ(f.Tww[1].text(), u"2,2");
    EXPECT_EQ(f.Tww[2].text(), u"3,3");
    EXPECT_EQ(f.Tww[3].text(), u"103,203"); // beyond the file's lines: kept
    EXPECT_EQ(f.Twj1.text(), u"5,6");
}

TEST_F(SettingsFixture, AnOversizedOrBinaryFileIsRefusedAndNothingChanges)
{
    const std::string refused[] = {std::string(70 * 1024, '1'), std::string("1,2\0\r\n", 6),
                                   "\xff\xfe\x31\x00"};
    for (const std::string& bytes : refused) {
        fillCalibration();
        t.sim.dialogs.messages.clear();
        files.contents[u"/sim/program/shezhi.ini"] = bytes;
        LoadSettings(t.app, u"shezhi.ini");
        EXPECT_EQ(f.Tww[0].text(), u"100,200");
        EXPECT_EQ(f.Tbts.text(), u"1,2,4,8");
        ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
        EXPECT_TRUE(t.sim.dialogs.messages[0].prompt.starts_with(u"配置文件无法读取"));
    }
}

TEST_F(SettingsFixture, AnInterruptedSaveLeavesTheOldFileAndTellsTheUser)
{
    fillCalibration();
    CmdSave_Click(t.app);
    const std::string before = fileAt(u"shezhi.ini");
    f.Tww[0].setText(u"1,1");
    files.failNextWrite = true;
    CmdSave_Click(t.app);
    EXPECT_EQ(fileAt(u"shezhi.ini"), before);
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(t.sim.dialogs.messages[0].prompt.starts_with(u"配置文件无法保存"));
}

TEST_F(SettingsFixture, AReadOnlyProgramFolderMovesTheFilesToTheUserFolder)
{
    files.readOnlyDirs.push_back(u"/sim/program");
    fillCalibration();
    CmdSave_Click(t.app);
    EXPECT_EQ(files.contents.count(u"/sim/home/.config/zephrin/shezhi.ini"), 1u);
    f.Tww[0].setText(u"");
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"100,200");
}

TEST_F(SettingsFixture, TheKeyIsStoredTrimmedInTheKeyStoreAndInNoFile)
{
    f.Txtkey.setText(u"  Kabcdef0123456  ");
    CmdSave_Click(t.app);
    EXPECT_EQ(f.Txtkey.text(), u"  Kabcdef0123456  ");
    EXPECT_EQ(t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"], u"Kabcdef0123456");
    EXPECT_EQ(GetStoredAccessKey(t.app), u"Kabcdef0123456");
    for (const auto& [path, bytes] : files.contents)
        EXPECT_EQ(bytes.find("Kabcdef0123456"), std::string::npos) << ToUtf8(path);
}

TEST_F(SettingsFixture, WithoutAKeyStoreTheUserIsToldOnceAndTheFileIsStillSaved)
{
    t.sim.keystore.available = false;
    f.Txtkey.setText(u"Kabcdef0123456");
    CmdSave_Click(t.app);
    CmdSave_Click(t.app);
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(t.sim.dialogs.messages[0].prompt, u"密钥环"));
    EXPECT_EQ(files.contents.count(u"/sim/program/shezhi.ini"), 1u);
    for (const auto& [path, bytes] : files.contents)
        EXPECT_EQ(bytes.find("Kabcdef0123456"), std::string::npos) << ToUtf8(path);
    EXPECT_EQ(GetStoredAccessKey(t.app), u"");
}

TEST(RegistryValue, ReadsUpToTheTerminatingZero)
{
    testing::SimApp t;
    t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"] = Text(u"Kabc\0junk", 9);
    EXPECT_EQ(GetStoredAccessKey(t.app), u"Kabc");
    EXPECT_EQ(GetRegistryValue(t.app, RegistryRoot::CurrentUser, u"Software\\Other", u"key"), u"");
}

} // namespace
} // namespace tessaly::settings
