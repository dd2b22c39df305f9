#include "stake/ledger.h"

#include "analysis/prediction.h"
#include "base/convert.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::stake {

namespace {

// RecordLineOf writes these words, and FindMaxStreak and the highlighting search for them, so all
// must use the same text.
constexpr TextView kHitWord = u"中";
constexpr TextView kMissWord = u"挂";

// Lines of the records box as the line limit counts them: CR LF pairs plus one, so an empty
// box has one line.
int RecordsLineCount(TextView text)
{
    int lines = 1;
    for (std::size_t at = text.find(kCrLf); at != TextView::npos; at = text.find(kCrLf, at + kCrLf.size()))
        ++lines;
    return lines;
}

Text StreakCaption(TextView longestHits, TextView longestMisses)
{
    return u"最大连中:" + Text(longestHits) + Text(kCrLf) + u" 最大连挂:" + Text(longestMisses);
}

} // namespace

Text FindMaxStreak(TextView records, TextView label)
{
    // One pass over the box, which every settlement reads: after each label, the two digits
    // that follow it give 0 .. 99, and "100" gives 100.
    const auto digit = [&](std::size_t at) {
        return at < records.size() && records[at] >= u'0' && records[at] <= u'9' ? records[at] - u'0' : -1;
    };
    int result = 0;
    // An empty label would match at every position and turn any digit pair in the box into a
    // streak.
    if (label.empty())
        return FormatInt(result);
    for (std::size_t at = records.find(label); at != TextView::npos; at = records.find(label, at + 1)) {
        const std::size_t from = at + label.size();
        const int tens = digit(from);
        const int ones = digit(from + 1);
        // A label with fewer than two digits after it is no streak entry: "中5 " is passed over,
        // "中05" gives 5.
        if (tens < 0 || ones < 0)
            continue;
        result = std::max(result, tens * 10 + ones);
        // For "中100" the first two digits give 10, and the third raises the result to 100, which
        // no two-digit entry can exceed.
        if (tens == 1 && ones == 0 && digit(from + 2) == 0)
            result = 100;
    }
    return FormatInt(result);
}

Text LongestStreaksCaption(TextView records)
{
    return StreakCaption(FindMaxStreak(records, kHitWord), FindMaxStreak(records, kMissWord));
}

bool CheckHit(TextView betText, TextView drawnDigit)
{
    return drawnDigit.size() == 1 && settlement::Hits(settlement::DigitMask(betText), drawnDigit.front());
}

void BookHit(window::Form1& form)
{
    settlement::CountDraw(true, form.hitStreak, form.missStreak, form.hitTotal, form.missTotal);
}

void BookMiss(window::Form1& form)
{
    settlement::CountDraw(false, form.hitStreak, form.missStreak, form.hitTotal, form.missTotal);
}

Text BuildRecordLine(const window::Form1& form, const settlement::DrawPieces& draw, bool hit,
                     const StakeFigures& figures, double amount)
{
    return settlement::RecordLine(draw, hit, hit ? form.hitStreak : form.missStreak, figures, amount,
                                  form.Text1.text(), Left(form.Combo1.text(), 1));
}

void WriteRecordLine(window::Form1& form, TextView line)
{
    form.Text2.setText(Text(line) + Text(kCrLf) + form.Text2.text());
}

Text HitRateCaption(std::int16_t hitTotal, std::int16_t missTotal)
{
    // In floating point, so no pair of counters can overflow; before any draw the rate is 0.
    const double total = static_cast<double>(hitTotal) + missTotal;
    const double rate = total == 0 ? 0.0 : hitTotal * 100.0 / total;
    return u"中:" + FormatInt(hitTotal) + u",挂:" + FormatInt(missTotal) + u"," + FormatFixed(rate, 2) + u"%";
}

void RefreshLedgerLabels(window::App& app)
{
    window::Form1& f = app.form;
    f.Label14.setCaption(LongestStreaksCaption(f.Text2.text()));
    // Only a profit above zero is red; zero and a loss are black.
    f.Label18.setForeColor(f.profit.compare(Decimal()) > 0 ? window::kRed : window::kBlack);
    f.Label20.setOpaque(true);
    f.Label20.setForeColor(window::kRed);
    f.Label20.setCaption(HitRateCaption(f.hitTotal, f.missTotal));
    analysis::HighlightText(app, f.Text2, kHitWord, window::kRed, true);
    analysis::HighlightText(app, f.Text2, kMissWord, window::kBlue, true);
    f.Text2.setSelStart(1);
    f.Text2.setSelLength(0);
}

void Label21_DblClick(window::App& app)
{
    window::Form1& f = app.form;
    f.profit = Decimal();
    f.hitTotal = 0;
    f.missTotal = 0;
    f.Label18.setCaption(u"盈利：" + FormatFixed(f.profit.toDouble(), 4));
    f.Label20.setCaption(HitRateCaption(f.hitTotal, f.missTotal));
    // The records box is not cleared, so the next RefreshLedgerLabels shows the streaks found
    // there again.
    f.Label14.setCaption(StreakCaption(u"0", u"0"));
}

void ApplyRecordsLimit(window::App& app)
{
    window::Form1& f = app.form;
    auto limit = ToInt16(f.txtcls.text());
    if (!limit)
        return;
    // Each record ends with CR LF and the count starts at one, so a limit of 10 empties the box
    // once it holds 9 records. A limit of 1 or less is met even by an empty box.
    if (RecordsLineCount(f.Text2.text()) >= *limit)
        f.Text2.setText(u"");
}

} // namespace tessaly::stake
