/*
 * Builds form, control, catalogue and deployment objects directly and checks the state they report
 * after each call. The control tests write through setters or click() and read back the text, the
 * formatting or what a handler recorded. The catalogue tests apply rows to one form in sequence,
 * so a later expectation can rest on an earlier row, and also check the whole table for
 * consistency. The deployment test reads settings from an in-memory map of paths, so no real file
 * is involved.
 */
#include "platform/sim/sim_platform.h"
#include "window/catalogue.h"
#include "window/deployment.h"
#include "window/form1.h"

#include <gtest/gtest.h>

namespace tessaly::window {
namespace {

TEST(Form1Defaults, HoldTheDesignedTextsOtherRulesRead)
{
    Form1 f;
    EXPECT_EQ(f.window.caption(), u"Tessaly");
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
    EXPECT_TRUE(f.Texshu.locked());
    EXPECT_EQ(f.Twj1.text(), u"0,0");
    EXPECT_EQ(f.Texcha.text(), u"0");
    EXPECT_EQ(f.Text6.text(), u"5");
    EXPECT_EQ(f.Tjiangjin.text(), u"19.70");
    EXPECT_EQ(f.Tyczq.text(), u"7");
    EXPECT_EQ(f.Textshang.text(), u"10");
    EXPECT_EQ(f.Textxia.text(), u"15");
    EXPECT_EQ(f.Tjiange.text(), u"30");
    EXPECT_EQ(f.Tnew.text(), u"800");
    EXPECT_EQ(f.txtcls.text(), u"30");
    EXPECT_EQ(f.Txtcishu.text(), u"30");
    EXPECT_EQ(f.Label19.caption(), u"厘：");
    EXPECT_EQ(f.Label25.caption(), u"0");
    EXPECT_TRUE(f.Txtkey.masked());
    EXPECT_FALSE(f.Tww[11].visible());
    EXPECT_FALSE(f.Rdaxiao.visible());
    EXPECT_FALSE(f.Cmdxiugai.visible());
    EXPECT_FALSE(f.Cmdstop.enabled());
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_FALSE(f.automaticMode());
    // Index 10 carries extra words after its number, while index 3 shows the bare index.
    EXPECT_EQ(f.Tww[10].toolTip(), u"10 任意");
    EXPECT_EQ(f.Tww[3].toolTip(), u"3");
    // The window state starts at its zero values.
    EXPECT_EQ(f.periodMinutes, 0);
    EXPECT_FALSE(f.betPlaced);
    EXPECT_EQ(f.profit.toDouble(), 0.0);
}

TEST(Form1Defaults, KeyFilterSetsAndLengthLimits)
{
    Form1 f;
    // The sets are compared as strings, so the order of the characters counts too. They extend the
    // ten digits by at most one character: a comma, a space or a point.
    EXPECT_EQ(f.Text4.keyFilter(), u"0123456789");
    EXPECT_EQ(f.Tww[5].keyFilter(), u"0123456789,");
    EXPECT_EQ(f.Text1.keyFilter(), u"0123456789 ");
    EXPECT_EQ(f.Txtcishu.keyFilter(), u"0123456789 ");
    EXPECT_EQ(f.Textxia.keyFilter(), u"0123456789.");
    EXPECT_TRUE(f.Twj1.keyFilter().empty());
    EXPECT_TRUE(f.Txtkey.keyFilter().empty());
    // The form itself sets a limit of two characters here, and it binds text written by code as
    // well as typing: "123" is cut to "12".
    f.Text6.setText(u"123");
    f.Tyczq.setText(u"4567");
    EXPECT_EQ(f.Text6.text(), u"12");
    EXPECT_EQ(f.Tyczq.text(), u"45");
}

TEST(ControlEvents, ChangeFiresSynchronouslyOnlyWhenTheContentChanges)
{
    Form1 f;
    std::vector<Text> seen;
    // The handler reads the box during the call, so what it records shows that the new text is
    // already stored when Change fires.
    f.Ttj.onChange = [&] { seen.push_back(f.Ttj.text()); };
    f.Ttj.setText(u"0123 30915 3 0 9 1 5\r\n");
    ASSERT_EQ(seen.size(), 1u); // before setText returned, with the new text
    EXPECT_EQ(seen[0], u"0123 30915 3 0 9 1 5\r\n");
    f.Ttj.setText(u"0123 30915 3 0 9 1 5\r\n");
    EXPECT_EQ(seen.size(), 1u);
    // Emptying the box counts as a change, so the count goes from 1 to 2.
    f.Ttj.setText(u"");
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ControlEvents, ComboIndexFiresClickTypingDoesNot)
{
    Form1 f;
    int clicks = 0;
    f.Combo1.onClick = [&] { ++clicks; };
    for (auto item : {u"万位定胆", u"千位定胆", u"百位定胆"})
        f.Combo1.addItem(item);
    // Indexes start at 0, so 2 picks the third item; the box takes over its text and Click fires
    // once.
    f.Combo1.setListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.Combo1.text(), u"百位定胆");
    // Typed text that matches no item clears the selection, which reads as index -1.
    f.Combo1.setTypedText(u"随便");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.Combo1.listIndex(), -1);
    f.Combo1.setListIndex(7); // outside the list
    EXPECT_EQ(clicks, 1);
}

TEST(ControlEvents, CheckBoxesOptionsAndButtons)
{
    Form1 f;
    int checks = 0;
    f.Check2.onClick = [&] { ++checks; };
    f.Check2.click();
    EXPECT_TRUE(f.Check2.ticked());
    f.Check2.setValue(1); // no change, no Click
    EXPECT_EQ(checks, 1);

    // The options exclude each other: clicking index 4 clears index 2.
    f.Option1[2].click();
    f.Option1[4].click();
    EXPECT_FALSE(f.Option1[2].value());
    EXPECT_TRUE(f.Option1[4].value());

    int stops = 0;
    f.Cmdstop.onClick = [&] { ++stops; };
    // A disabled button swallows the click even with a handler attached, so the count stays 0
    // until it is enabled.
    f.Cmdstop.click(); // disabled at start
    EXPECT_EQ(stops, 0);
    f.Cmdstop.setEnabled(true);
    f.Cmdstop.click();
    EXPECT_EQ(stops, 1);
}

TEST(RichTextBox, FormattingLeavesThePlainTextAndAWriteDropsIt)
{
    RichTextBox box(u"Text2");
    box.setText(u"0125 中01 13579\r\n0124 挂02 2468");
    // Offset 5 is the single character 中, after four digits and a space; offsets 4 and 6 check
    // that the format does not spill over.
    box.setSelStart(5);
    box.setSelLength(1);
    box.setSelColor(kRed);
    box.setSelBold(true);
    EXPECT_EQ(box.text(), u"0125 中01 13579\r\n0124 挂02 2468");
    EXPECT_EQ(box.formatAt(5).color, kRed);
    EXPECT_TRUE(box.formatAt(5).bold);
    EXPECT_FALSE(box.formatAt(4).bold);
    EXPECT_FALSE(box.formatAt(6).bold);
    // Overlapping selections split and merge runs.
    box.setSelStart(3);
    // Covers offsets 3 to 6. Colour and bold are kept independently: offset 5 turns blue but stays
    // bold, offset 3 is blue only, and offset 7 keeps the default black.
    box.setSelLength(4);
    box.setSelColor(kBlue);
    EXPECT_EQ(box.formatAt(5).color, kBlue);
    EXPECT_TRUE(box.formatAt(5).bold);
    EXPECT_FALSE(box.formatAt(3).bold);
    EXPECT_EQ(box.formatAt(7).color, kBlack);
    ASSERT_FALSE(box.runs().empty());
    // Runs must stay sorted and must not overlap: each ends at or before the start of the next.
    // The check above keeps this loop from passing on an empty list.
    for (std::size_t i = 1; i < box.runs().size(); ++i)
        EXPECT_LE(box.runs()[i - 1].start + box.runs()[i - 1].length, box.runs()[i].start);

    // The line break takes offsets 14 and 15, so offset 20 lies in the second line, which is
    // paragraph 1.
    box.setSelStart(20);
    box.setSelAlignment(2);
    EXPECT_TRUE(box.paragraphCentred(1));
    EXPECT_FALSE(box.paragraphCentred(0));

    box.setText(u"new");
    EXPECT_TRUE(box.runs().empty());
    EXPECT_TRUE(box.centredParagraphs().empty());
}

TEST(RichTextBox, CharacterLimitKeepsTheFirstCharacters)
{
    RichTextBox box(u"Rdandu");
    box.setMaxLength(5);
    box.setText(u"12345678");
    EXPECT_EQ(box.text(), u"12345");
    // A limit of 0 means no limit, so all eight characters stay.
    box.setMaxLength(0);
    box.setText(u"12345678");
    EXPECT_EQ(box.text(), u"12345678");
}

// Found by the fuzzer: a settings file whose Text6 line began with one character and a
// character outside the basic plane kept half of the pair; the next save wrote U+FFFD and the
// file could not be loaded again.
TEST(RichTextBox, CharacterLimitNeverKeepsHalfACharacter)
{
    TextBox box(u"Text6");
    // The limit counts UTF-16 units, and the emoji takes two. After "5" only one unit is left, so
    // the whole pair is dropped; alone it fits exactly; after "56" the cut falls between
    // characters.
    box.setMaxLength(2);
    box.setText(u"5\U0001F600");
    EXPECT_EQ(box.text(), u"5");
    box.setText(u"\U0001F600");
    EXPECT_EQ(box.text(), u"\U0001F600");
    box.setText(u"56\U0001F600");
    EXPECT_EQ(box.text(), u"56");
}

TEST(Catalogue, SelectLotteryAppliesTheRow)
{
    Form1 f;
    const Text base = u"https://bet.example";
    SelectLottery(f, base, 0);
    EXPECT_EQ(f.periodMinutes, 1);
    EXPECT_EQ(f.feedName, u"/HN60.json");
    EXPECT_EQ(f.platformPageUrl, u"https://bet.example/#/lottery/ssc/hn1fc/cg");
    EXPECT_EQ(f.Frame1.caption(), u"越南河内一分彩");

    SelectLottery(f, base, 2);
    EXPECT_EQ(f.periodMinutes, 5);
    EXPECT_EQ(f.periodsPerDay, 288);
    EXPECT_EQ(f.countdownShiftSeconds, -1);
    EXPECT_EQ(f.betMark, u"0:55");
    EXPECT_EQ(f.drawFetchMark, u"0:05");
    EXPECT_EQ(f.settingsFileName, u"shezhi2.ini");

    // Relies on the row 2 call just before: its hn5fc page address survives while the feed name
    // changes.
    SelectLottery(f, base, 10); // no page path: the previous page stays
    EXPECT_EQ(f.platformPageUrl, u"https://bet.example/#/lottery/ssc/hn5fc/cg");
    EXPECT_EQ(f.feedName, u"/CQFFC.json");

    SelectLottery(f, base, 11);
    EXPECT_EQ(f.platformPageUrl, u"https://bet.example/#");

    // Valid rows are 0 to 11. Both calls must leave row 11's settings file name in place.
    SelectLottery(f, base, 12); // outside the catalogue: nothing changes
    SelectLottery(f, base, -1);
    EXPECT_EQ(f.settingsFileName, u"shezhi11.ini");
}

TEST(Catalogue, EveryRowHasDistinctMarksAndConsistentPeriods)
{
    for (const LotteryRow& row : LotteryCatalogue()) {
        // The periods must fill a day of 1440 minutes exactly, as 288 periods of 5 minutes do.
        EXPECT_EQ(row.periodsPerDay * row.periodMinutes, 1440);
        // The row's own marks must differ from the fixed ones and from each other. Starting j at i
        // + 1 compares each pair once and no mark with itself.
        const TextView marks[] = {u"0:03", u"0:06", row.drawFetchMark, row.settleMark, u"0:15",
                                  u"0:25", u"0:26", row.planCopyMark,  u"0:47",        row.betMark};
        for (std::size_t i = 0; i < std::size(marks); ++i)
            for (std::size_t j = i + 1; j < std::size(marks); ++j)
                EXPECT_NE(marks[i], marks[j]);
    }
}

TEST(Deployment, FileOverridesDefaultsAndBadLinesAreExplained)
{
    platform::sim::MemoryFiles files;
    // With no file present the compiled-in values apply and the source path stays empty.
    EXPECT_EQ(LoadDeployment(files).defaultAccessKey, u"K0c4f1b7e3a5b9f");
    EXPECT_TRUE(LoadDeployment(files).sourcePath.empty());

    files.contents[u"/sim/home/.config/zephrin/zephrin.ini"] = "drawServiceBaseUrl=https://other/\n";
    // Mixes a byte order mark, both line endings and spaces around the equals sign. The mark and
    // the comment line must pass silently, or the problem count below would exceed three.
    files.contents[u"/sim/program/zephrin.ini"] = "\xEF\xBB\xBF# local sandbox\r\n"
                                                  "drawServiceBaseUrl = https://127.0.0.1:4443/\r\n"
                                                  "caFile=/tmp/ca.pem\n"
                                                  "requestTimeoutMs=2500\n"
                                                  "connectTimeoutMs=soon\n"
                                                  "colour=blue\n"
                                                  "just a line\n";
    const Deployment d = LoadDeployment(files);
    EXPECT_EQ(d.sourcePath, u"/sim/program/zephrin.ini"); // beside the program wins
    EXPECT_EQ(d.drawServiceBaseUrl, u"https://127.0.0.1:4443/");
    EXPECT_EQ(d.caFile, u"/tmp/ca.pem");
    EXPECT_EQ(d.requestTimeoutMs, 2500);
    // "soon" is not a number, so the default of 2000 stays and the line is reported.
    EXPECT_EQ(d.connectTimeoutMs, 2000);
    ASSERT_EQ(d.problems.size(), 3u);
    EXPECT_TRUE(Contains(d.problems[0], u"line 5"));
    EXPECT_TRUE(Contains(d.problems[1], u"colour"));
    EXPECT_TRUE(Contains(d.problems[2], u"line 7"));
}

} // namespace
} // namespace tessaly::window
