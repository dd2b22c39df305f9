#include "analysis/dynamic_position.h"

#include "analysis/prediction.h"
#include "base/convert.h"
#include "window/app.h"

#include <algorithm>
#include <optional>

namespace tessaly::analysis {

namespace {

// Option1(k) names the position from the right: 0 = 个位 takes latestDigits[4].
Text LatestDigitAt(const window::Form1& f, std::size_t option)
{
    return f.latestDigits[4 - option];
}

void ShowDynamicDigit(window::Form1& f)
{
    f.Label31.setCaption(f.dynamicDigit);
    f.Label32.setCaption(f.dynamicDigit);
}

void ClearDynamicLabels(window::Form1& f)
{
    f.Label31.setCaption(u"");
    f.Label32.setCaption(u"");
}

} // namespace

void UpdateDynamicDigit(window::App& app)
{
    window::Form1& f = app.form;
    if (f.Check4.ticked()) {
        ClearDynamicLabels(f);
        std::optional<std::size_t> chosen;
        for (std::size_t k = 0; k < f.Option1.size() && !chosen; ++k) {
            if (f.Option1[k].value())
                chosen = k;
        }
        if (!chosen)
            return; // no position: the labels stay empty, dynamicDigit as it was
        f.dynamicDigit = LatestDigitAt(f, *chosen);
    } else {
        f.dynamicDigit.clear();
    }
    ShowDynamicDigit(f);
}

void Check4_Click(window::App& app)
{
    UpdateDynamicDigit(app);
}

void Option1_Click(window::App& app, int index)
{
    window::Form1& f = app.form;
    if (index < 0 || index >= static_cast<int>(f.Option1.size()))
        return;
    ClearDynamicLabels(f);
    if (!f.Check4.ticked())
        return;
    f.dynamicDigit = LatestDigitAt(f, static_cast<std::size_t>(index));
    ShowDynamicDigit(f);
}

void ExcludeDynamicDigit(window::App& app)
{
    window::Form1& f = app.form;
    if (f.Check4.ticked())
        f.Texshu.setText(ReplaceAll(f.Texshu.text(), f.Label31.caption(), u""));
}

void RestoreDynamicDigit(window::App& app)
{
    window::Form1& f = app.form;
    if (!f.Check4.ticked() || Left(f.Label29.caption(), 1) == f.Label31.caption())
        return;
    // The smallest killed digit stays out; any other digit comes back once, even when a
    // rebuild of the set brought it back already.
    f.Texshu.setText(SortDigits(f.Texshu.text() + f.Label31.caption()));
    f.Texshu.setText(DistinctDigits(f.Texshu.text()));
}

Text ComplementDigits(TextView text)
{
    Text out;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (text.find(d) == TextView::npos) {
            if (!out.empty())
                out += u' ';
            out += d;
        }
    }
    return out;
}

void Label37_DblClick(window::App& app)
{
    window::Form1& f = app.form;
    f.Text1.setText(ComplementDigits(f.Text1.text()));
    const auto digits =
        std::count_if(f.Text1.text().begin(), f.Text1.text().end(), [](char16_t c) { return c != u' '; });
    f.Text6.setText(FormatInt(digits));
    f.Text1.setSelStart(static_cast<int>(f.Text1.text().size()));
}

Text AcceptNumberSet(TextView answer, int minDistinct)
{
    const Text trimmed = Trim(answer);
    if (trimmed.empty() || !std::all_of(trimmed.begin(), trimmed.end(), IsAsciiDigit))
        return {};
    Text set = DistinctDigits(SortDigits(trimmed));
    if (static_cast<int>(set.size()) < std::clamp(minDistinct, 1, 10))
        return {};
    return set;
}

void Cmdxiugai_Click(window::App& app)
{
    window::Form1& f = app.form;
    const Text prompt = Text(u"修改数字必须是") + f.Text6.text() + u"个及以上不相同的数字." + Text(kCrLf) +
                        u"例如:0123456789";
    const std::optional<Text> answer = app.os.dialogs.inputBox(prompt, u"请输入数字", f.Texshu.text());
    if (!answer)
        return;
    // Design note: the prompt asks for at least Text6 different digits, and the draw needs
    // them, so only such an answer is taken: digits alone (blanks around them allowed), kept
    // as the set's usual form, sorted with each digit once. Any other answer keeps the old
    // set, as a cancel does. With Text6 no whole number, one digit is enough.
    const std::optional<std::int16_t> betCount = ToInt16(f.Text6.text());
    const Text set = AcceptNumberSet(*answer, betCount ? *betCount : 1);
    if (set.empty())
        return;
    f.selfSelectSet = set;
    f.Texshu.setText(set);
}

} // namespace tessaly::analysis
