#include "analysis/dynamic_position.h"
#include "analysis_fixture.h"

namespace tessaly::analysis::testing {
namespace {

class DynamicPosition : public AnalysisTest
{
protected:
    DynamicPosition() { f.latestDraw.digits = {u'4', u'0', u'3', u'7', u'2'}; }
};

TEST_F(DynamicPosition, LastDigitLeavesTheSetAtTheFetchAndReturnsLater)
{
    f.Option1[0].setValue(true); // 个位
    f.Check4.setValue(1);
    EXPECT_EQ(f.Label31.caption(), u"2");
    EXPECT_EQ(f.Label32.caption(), u"2");
    EXPECT_EQ(f.dynamicDigit, u"2");

    ExcludeDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"013456789");
    RestoreDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
    // Back already: the set keeps each digit once.
    RestoreDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
}

TEST_F(DynamicPosition, TheTrackedKilledDigitStaysOut)
{
    f.Option1[0].setValue(true);
    f.Check4.setValue(1);
    // The first line names the tracked killed digit, here the dynamic digit itself. Restoring must
    // not undo that kill, so 2 stays out.
    f.Label29.setCaption(u"2\r\n 4");
    ExcludeDynamicDigit(t.app);
    RestoreDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"013456789");
}

TEST_F(DynamicPosition, NoOptionChosenLeavesTheSet)
{
    f.Check4.setValue(1);
    EXPECT_EQ(f.Label31.caption(), u"");
    EXPECT_EQ(f.Label32.caption(), u"");
    ExcludeDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"0123456789");
}

TEST_F(DynamicPosition, OptionClickChoosesTheDigitFromTheRight)
{
    f.Check4.setValue(1);
    f.Option1[4].setValue(true); // 万位
    EXPECT_EQ(f.Label31.caption(), u"4");
    f.Option1[1].setValue(true); // 十位
    EXPECT_EQ(f.Label32.caption(), u"7");
    // The fetch takes the first chosen option, the same one.
    f.latestDraw.digits = {u'1', u'1', u'1', u'9', u'1'};
    UpdateDynamicDigit(t.app);
    EXPECT_EQ(f.dynamicDigit, u"9");
}

TEST_F(DynamicPosition, UntickingClearsAndRestoreDoesNothing)
{
    f.Option1[0].setValue(true);
    f.Check4.setValue(1);
    ExcludeDynamicDigit(t.app);
    // Unticking forgets the digit while it is out of the set, so the later restore has nothing to
    // put back and 2 stays missing.
    f.Check4.setValue(0);
    EXPECT_EQ(f.dynamicDigit, u"");
    EXPECT_EQ(f.Label31.caption(), u"");
    EXPECT_EQ(f.Label32.caption(), u"");
    RestoreDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"013456789");
    // An option click while unticked only clears the labels.
    f.Label31.setCaption(u"x");
    f.Option1[2].setValue(true);
    EXPECT_EQ(f.Label31.caption(), u"");
    EXPECT_EQ(f.dynamicDigit, u"");
}

TEST_F(DynamicPosition, EmptyDigitOnlyTidiesTheSet)
{
    f.Check4.setValue(1);
    f.Label29.setCaption(u"5\r\n 2");
    f.Texshu.setText(u"9113");
    // With no digit to put back, the set is still sorted and freed of repeats: 9113 becomes 139.
    RestoreDynamicDigit(t.app);
    EXPECT_EQ(f.Texshu.text(), u"139");
}

struct ComplementCase
{
    const char* name;
    const char16_t* betDigits;
    const char16_t* complement;
    const char16_t* count;
};

class Complement : public AnalysisTest, public ::testing::WithParamInterface<ComplementCase>
{};

TEST_P(Complement, FReplacesTheBetDigitsByThoseLeftOut)
{
    f.Text1.setText(GetParam().betDigits);
    // The digits left out are written with single blanks between them and none at the end, and
    // Text6 takes their count, so the two boxes agree.
    f.Label37.dblClick();
    EXPECT_EQ(f.Text1.text(), GetParam().complement);
    EXPECT_EQ(f.Text6.text(), GetParam().count);
    EXPECT_EQ(f.Text1.selStart(), static_cast<int>(f.Text1.text().size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Complement,
                         ::testing::Values(ComplementCase{"Odd", u"1 3 5 7 9 ", u"0 2 4 6 8", u"5"},
                                           ComplementCase{"Empty", u"", u"0 1 2 3 4 5 6 7 8 9", u"10"},
                                           ComplementCase{"AllTen", u"0 1 2 3 4 5 6 7 8 9", u"", u"0"},
                                           ComplementCase{"OneDigit", u"4", u"0 1 2 3 5 6 7 8 9", u"9"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct EditCase
{
    const char* name;
    const char16_t* text6;
    // No value stands for a cancelled box, empty text for a confirmed empty answer; both leave the
    // set alone.
    std::optional<Text> answer;
    const char16_t* set; // the number set afterwards
};

class EditNumberSet : public AnalysisTest, public ::testing::WithParamInterface<EditCase>
{};

TEST_P(EditNumberSet, TakesOnlyEnoughDifferentDigits)
{
    f.Text6.setText(GetParam().text6);
    f.Texshu.setText(u"0123456789");
    t.sim.dialogs.answers.push_back(GetParam().answer);
    f.Cmdxiugai.click();

    ASSERT_EQ(t.sim.dialogs.inputs.size(), 1u);
    EXPECT_EQ(t.sim.dialogs.inputs[0].prompt,
              Text(u"修改数字必须是") + GetParam().text6 + u"个及以上不相同的数字.\r\n例如:0123456789");
    EXPECT_EQ(t.sim.dialogs.inputs[0].title, u"请输入数字");
    EXPECT_EQ(t.sim.dialogs.inputs[0].defaultAnswer, u"0123456789");
    EXPECT_EQ(f.Texshu.text(), GetParam().set);
    EXPECT_EQ(f.selfSelectSet, GetParam().set);
}

// The check counts different digits: 113355 has six characters but only three digits and fails,
// while 9753113 has five and is stored as 13579. Blanks around the answer are dropped, but commas
// reject it. With Text6 empty, a single 7 is enough.
INSTANTIATE_TEST_SUITE_P(Cases, EditNumberSet,
                         ::testing::Values(EditCase{"FiveOfFive", u"5", Text(u"13579"), u"13579"},
                                           EditCase{"SortedAndOnce", u"5", Text(u" 9753113 "), u"13579"},
                                           EditCase{"TooFew", u"5", Text(u"1357"), u"0123456789"},
                                           EditCase{"RepeatsDoNotCount", u"5", Text(u"113355"),
                                                    u"0123456789"},
                                           EditCase{"NotDigits", u"5", Text(u"1,3,5,7,9"), u"0123456789"},
                                           EditCase{"Empty", u"5", Text(u""), u"0123456789"},
                                           EditCase{"Cancelled", u"5", std::nullopt, u"0123456789"},
                                           EditCase{"Text6NoNumber", u"", Text(u"7"), u"7"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
} // namespace tessaly::analysis::testing
