#pragma once
// A wired window in the state start-up leaves for the analysis rules: self-select mode, every
// slot active, the slot colours, the five bet positions in Combo1.

#include "analysis/prediction.h"
#include "analysis/statistics.h"
#include "base/convert.h"
#include "support/sim_app.h"

#include <gtest/gtest.h>
#include <string>

namespace tessaly::analysis::testing {

/// A history line as the history writes it: "0001 31553 3 1 5 5 3".
inline Text HistoryLine(int period, std::string_view digits)
{
    Text line = FormatFourDigits(period) + u" " + FromAscii(digits);
    for (char c : digits) {
        line += u' ';
        line += static_cast<char16_t>(c);
    }
    return line;
}

/// A history whose 万位 column holds `firstDigits`, newest first (the other columns hold 0).
inline Text HistoryOfFirstDigits(std::string_view firstDigits)
{
    Text history;
    int period = static_cast<int>(firstDigits.size());
    for (char d : firstDigits) {
        if (!history.empty())
            history += kCrLf;
        history += HistoryLine(period--, std::string(1, d) + "0000");
    }
    return history;
}

inline constexpr TextView kWorkedRanking = u"0|4,0|6,0|8,1|0,1|2,1|7,1|9,2|1,2|3,2|5";

class AnalysisTest : public ::testing::Test
{
protected:
    AnalysisTest()
    {
        WireAnalysis(t.app);
        InitSlotColours(f);
        f.slotActive.fill(true);
        f.selfSelectSet = u"0123456789";
        for (TextView item : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
            f.Combo1.addItem(item);
        f.Combo1.setListIndex(0);
    }

    /// Machine-select mode without a pass (the mode switch itself runs one).
    void machineSelect()
    {
        auto handler = std::move(f.Check2.onClick);
        f.Check2.setValue(1);
        f.Check2.onClick = std::move(handler);
    }

    /// Both number-set gates closed: fetch 7 of an interval of 20, the kill rank below Tbuju.
    void closeGates()
    {
        f.fetchCount = 7;
        f.Txuanhaojiange.setText(u"20");
        f.killRank = u" 0";
        f.Tbuju.setText(u"1");
    }

    tessaly::testing::SimApp t;
    window::Form1& f = t.form;
};

} // namespace tessaly::analysis::testing
