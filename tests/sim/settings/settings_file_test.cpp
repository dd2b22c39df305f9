#include "drawdata/draw_client.h"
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

// A refused file is like a missing one: the previous lottery's points must not stay behind
// to be clicked on this lottery's page.
TEST_F(SettingsFixture, AnOversizedOrBinaryFileEmptiesTheCoordinatesLikeAMissingOne)
{
    const std::string refused[] = {std::string(70 * 1024, '1'), std::string("1,2\0\r\n", 6),
                                   "\xff\xfe\x31\x00"};
    for (const std::string& bytes : refused) {
        fillCalibration();
        t.sim.dialogs.messages.clear();
        files.contents[u"/sim/program/shezhi.ini"] = bytes;
        LoadSettings(t.app, u"shezhi.ini");
        for (const window::TextBox* box :
             {&f.Tww[0], &f.Tww[3], &f.Tww[10], &f.Tww[11], &f.Tbt, &f.Tok, &f.Texcha})
            EXPECT_EQ(box->text(), u"") << ToUtf8(box->name());
        EXPECT_EQ(f.Tbts.text(), u"1,2,4,8"); // kept, as for a missing file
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

// A pasted "1,2,4\n8,16" in Tbts once made a 20-line file whose later lines all landed one
// box further down at the next load. The save now refuses and names the box.
TEST_F(SettingsFixture, ASaveRefusesALineBreakInAnyBoxAndNamesIt)
{
    struct Case
    {
        window::TextBox* box;
        const char16_t* name;
    };
    for (const Case& c : {Case{&f.Tbts, u"Tbts"}, Case{&f.Tww[3], u"Tww(3)"}, Case{&f.Twj1, u"Twj1"},
                          Case{&f.Text6, u"Text6"}}) {
        fillCalibration();
        CmdSave_Click(t.app);
        const std::string before = fileAt(u"shezhi.ini");
        t.sim.dialogs.messages.clear();
        for (const char16_t* lineBreak : {u"\n", u"\r", u"\r\n"}) {
            c.box->setText(Text(u"8") + lineBreak + u"16");
            CmdSave_Click(t.app);
            EXPECT_EQ(fileAt(u"shezhi.ini"), before) << ToUtf8(c.name);
        }
        ASSERT_EQ(t.sim.dialogs.messages.size(), 3u);
        EXPECT_TRUE(t.sim.dialogs.messages[0].prompt.starts_with(c.name)) << ToUtf8(c.name);
    }
}

// A NUL or U+FFFD in a box, or a file over the load's size limit, once saved without a word;
// the next load refused the whole file and emptied every point of the lottery. The save now
// applies the load's own tests, refuses with the box's name and keeps the old file.
TEST_F(SettingsFixture, ASaveRefusesWhatTheLoadWouldRefuseAndNamesTheBox)
{
    Text longSequence;
    for (int i = 0; i < 35000; ++i)
        longSequence += u"1,";
    struct Case
    {
        window::TextBox* box;
        const char16_t* name;
        Text text;
    };
    const Case cases[] = {
        {&f.Twj1, u"Twj1", u"\uFFFD"},
        {&f.Twj1, u"Twj1", Text(u"5,6") + char16_t{0}},
        {&f.Tww[3], u"Tww(3)", Text(u"1") + char16_t{0xD800}}, // a lone surrogate saves as U+FFFD
        {&f.Twj1, u"Twj1", Text(22000, u'中')},
        {&f.Tbts, u"Tbts", longSequence},
    };
    for (const Case& c : cases) {
        fillCalibration();
        CmdSave_Click(t.app);
        const std::string before = fileAt(u"shezhi.ini");
        t.sim.dialogs.messages.clear();
        c.box->setText(c.text);
        CmdSave_Click(t.app);
        EXPECT_EQ(fileAt(u"shezhi.ini"), before) << ToUtf8(c.name);
        ASSERT_EQ(t.sim.dialogs.messages.size(), 1u) << ToUtf8(c.name);
        EXPECT_TRUE(t.sim.dialogs.messages[0].prompt.starts_with(c.name)) << ToUtf8(c.name);
        // The file kept is one the load reads: the points are still there.
        t.sim.dialogs.messages.clear();
        f.Tww[3].setText(u"9,9");
        LoadSettings(t.app, u"shezhi.ini");
        EXPECT_TRUE(t.sim.dialogs.messages.empty()) << ToUtf8(c.name);
        EXPECT_EQ(f.Tww[3].text(), u"103,203") << ToUtf8(c.name);
    }
}

// The save trimmed all white space and the run only blanks: a key pasted with a tab or a
// no-break space was stored right and sent as %09 or %C2%A0.
TEST_F(SettingsFixture, TheKeyARunSendsIsTheKeyItStores)
{
    for (const char16_t* typed : {u"Kabc123\t", u"Kabc123\u00A0", u"\u3000Kabc123", u"\uFEFFKabc123\r\n"}) {
        f.Txtkey.setText(typed);
        CmdSave_Click(t.app);
        EXPECT_EQ(GetStoredAccessKey(t.app), u"Kabc123") << ToUtf8(typed);
        const Text url = drawdata::DrawDocumentUrl(t.app, u"20240315-0720");
        EXPECT_NE(url.find(u"/Kabc123/"), Text::npos) << ToUtf8(url);
        EXPECT_EQ(f.accessKey, u"Kabc123") << ToUtf8(typed);
    }
}

TEST_F(SettingsFixture, TheStoredKeyIsTrimmedOfEveryKindOfWhiteSpace)
{
    for (const char16_t* typed : {u"Kabc123\n", u"\tKabc123\r\n", u"\u3000Kabc123\u00A0", u" Kabc123 "}) {
        f.Txtkey.setText(typed);
        CmdSave_Click(t.app);
        EXPECT_EQ(GetStoredAccessKey(t.app), u"Kabc123") << ToUtf8(typed);
        EXPECT_EQ(f.Txtkey.text(), typed); // the box keeps what the user typed
    }
}

// A locked keyring whose prompt takes longer than the deadline once looked like "no key":
// Txtkey stayed empty without a word and the next save stored "" over the user's key.
TEST_F(SettingsFixture, AKeyringThatAnswersLateNeitherLooksEmptyNorLosesTheKey)
{
    t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"] = u"Kuser0001";
    t.sim.keystore.answersLate = true;
    RestoreAccessKey(t.app);
    EXPECT_EQ(f.Txtkey.text(), u"");
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(t.sim.dialogs.messages[0].prompt, u"没有及时应答"));

    // Saves without a typed key leave the stored key alone, and tell nothing more.
    t.sim.keystore.answersLate = false;
    CmdSave_Click(t.app);
    CmdSave_Click(t.app);
    EXPECT_EQ(t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"], u"Kuser0001");
    EXPECT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_EQ(files.contents.count(u"/sim/program/shezhi.ini"), 1u); // the file is still saved

    // A key the user types is stored.
    f.Txtkey.setText(u"Knew0002");
    CmdSave_Click(t.app);
    EXPECT_EQ(t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"], u"Knew0002");
}

TEST_F(SettingsFixture, AKeyringThatAnswersNoneStillStartsEmptyAndSavesAKey)
{
    RestoreAccessKey(t.app);
    EXPECT_EQ(f.Txtkey.text(), u"");
    EXPECT_TRUE(t.sim.dialogs.messages.empty());
    CmdSave_Click(t.app);
    EXPECT_EQ(t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"], u"");
    t.sim.keystore.keys[u"Software\\Velkor\\zhuce"][u"key"] = u"Kstored";
    RestoreAccessKey(t.app);
    EXPECT_EQ(f.Txtkey.text(), u"Kstored");
}

// A store past its deadline was reported as "kept for this run only" though it then completed.
TEST_F(SettingsFixture, AStorePastItsDeadlineIsNotYetConfirmedAndItsCompletionStands)
{
    t.sim.keystore.answersLate = true;
    f.Txtkey.setText(u"Klate0003");
    CmdSave_Click(t.app);
    CmdSave_Click(t.app);
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(t.sim.dialogs.messages[0].prompt, u"尚未确认"));
    EXPECT_FALSE(Contains(t.sim.dialogs.messages[0].prompt, u"只在本次运行中有效"));
    t.sim.keystore.answersLate = false;
    t.sim.keystore.finishLateWrites();
    RestoreAccessKey(t.app);
    EXPECT_EQ(f.Txtkey.text(), u"Klate0003");
}

// A file prepared beside a read-only program was never read ("配置文件不存在").
TEST_F(SettingsFixture, AFileBesideAReadOnlyProgramIsReadUntilTheUserSaves)
{
    files.readOnlyDirs.push_back(u"/sim/program");
    files.contents[u"/sim/program/shezhi.ini"] = "7,7\r\n";
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"7,7");
    EXPECT_TRUE(t.sim.dialogs.messages.empty());
    // The user's save goes to the user folder and wins from then on.
    f.Tww[0].setText(u"8,8");
    CmdSave_Click(t.app);
    EXPECT_EQ(files.contents.at(u"/sim/program/shezhi.ini"), "7,7\r\n");
    f.Tww[0].setText(u"");
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"8,8");
}

TEST_F(SettingsFixture, AWritableProgramFolderWinsOverAnOldUserFile)
{
    files.contents[u"/sim/home/.config/zephrin/shezhi.ini"] = "1,1\r\n";
    files.contents[u"/sim/program/shezhi.ini"] = "2,2\r\n";
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"2,2");
    files.contents.erase(u"/sim/program/shezhi.ini");
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"1,1");
}

// Root may write /usr/bin: a root run of the installed program wrote its settings there, read
// none of root's own files and left them behind after the package's purge.
TEST_F(SettingsFixture, AnInstalledProgramKeepsItsSettingsInTheUserFolderWhateverItsRights)
{
    struct Case
    {
        const char16_t* programDir;
        bool installed;
    };
    for (const Case c : {Case{u"/usr/bin", true}, Case{u"/usr/bin/", true}, Case{u"/usr/local/bin", true},
                         Case{u"/home/dev/tessaly/build/dev/src/app", false}, Case{u"/opt/zephrin", false},
                         Case{u"/usrlocal/zephrin", false}}) {
        SCOPED_TRACE(ToUtf8(c.programDir));
        files.contents.clear();
        files.programFolder = c.programDir; // writable, as to root or to the owner of the folder
        const Text beside = files.join(c.programDir, u"shezhi.ini");
        const Text user = u"/sim/home/.config/zephrin/shezhi.ini";
        files.contents[user] = "11,12\r\n";
        t.sim.dialogs.messages.clear();
        LoadSettings(t.app, u"shezhi.ini");
        EXPECT_EQ(f.Tww[0].text(), u"11,12");
        EXPECT_TRUE(t.sim.dialogs.messages.empty());
        f.Tww[0].setText(u"13,14");
        CmdSave_Click(t.app);
        EXPECT_EQ(files.contents.count(beside), c.installed ? 0u : 1u);
        EXPECT_EQ(files.contents.at(user).starts_with("13,14\r\n"), c.installed);
    }
}

// A hand-edited file saved with a byte-order mark put it into Tww(0), whose point then never
// parsed: digit 0 was never clicked.
TEST_F(SettingsFixture, ALeadingByteOrderMarkIsSkipped)
{
    files.contents[u"/sim/program/shezhi.ini"] = "\xEF\xBB\xBF"
                                                 "12,34\r\n56,78\r\n";
    LoadSettings(t.app, u"shezhi.ini");
    EXPECT_EQ(f.Tww[0].text(), u"12,34");
    EXPECT_EQ(f.Tww[1].text(), u"56,78");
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
