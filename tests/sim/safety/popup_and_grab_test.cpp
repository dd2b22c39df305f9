// No popup of ours and no grab at the bet: a menu or drop-down of the window left open at the bet
// mark takes every click and key while it is open, so the entry closes it first, and a popup that
// will not close or a grab by any client stops the entry before its next click. Checked against
// the sim betting page's own record and the ledger on the sim disk.
#include "automation/bet_entry.h"
#include "platform/sim/sim_betting_page.h"
#include "safety/bet_journal.h"
#include "safety/popup_guard.h"
#include "sim/cycle/running_window.h"

#include <gtest/gtest.h>
#include <string>

namespace tessaly::testing {
namespace {

using platform::sim::InputEvent;

Text PointText(pagecheck::Point p)
{
    return FromAscii(std::to_string(p.x) + "," + std::to_string(p.y));
}

/// The window calibrated on the sim betting page, betting "1 3 5" on 万位 at 1 × 1 from 12:34:25
/// in automatic mode; the entry of 12:34:35 bets issue 0755.
struct PopupAtTheBet : RunningWindow
{
    platform::sim::SimBettingPage page{sim.clock, sim.input};

    void SetUp() override
    {
        RunningWindow::SetUp();
        for (int d = 0; d < 10; ++d)
            f.Tww[static_cast<std::size_t>(d)].setText(PointText(page.digitPoint(0, d)));
        f.Tww[10].setText(u"1000,700"); // the free point: blank page
        f.Tww[11].setText(PointText(page.digitPoint(0, 10)));
        f.Texcha.setText(FromAscii(std::to_string(platform::sim::SimBettingPage::kRowPitch)));
        f.Tbt.setText(PointText(page.multiplierPoint()));
        f.Tok.setText(PointText(page.betPoint()));
    }
    void runAutomaticUntil(int minute, int second)
    {
        sim.loop.at(w.msAt(12, 34, 25), [this] { f.Cmdzidong.click(); });
        sim.loop.runUntil(w.msAt(12, minute, second));
    }
    std::int64_t entryStart() { return w.msAt(12, 34, 35); }
    bool recordsSay(TextView what) const { return f.Text2.text().find(what) != Text::npos; }
    /// What the page's own record of bets makes against the digits the service published for
    /// issue 0755: the cost of a miss, the net win of a hit.
    Decimal pageProfit()
    {
        const std::string drawn = ScriptedDrawService::DefaultDigits(f.feedName, u"20240315-0755");
        Decimal sum;
        for (const platform::sim::PageBet& taken : page.bets()) {
            PageBet bet;
            for (int digit : taken.rows[0])
                bet.digits += static_cast<char16_t>(u'0' + digit);
            bet.multiple = FromAscii(taken.multiplier);
            const bool hit = bet.digits.find(static_cast<char16_t>(drawn[0])) != Text::npos;
            sum = *sum.plus(
                PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(f.Tjiangjin.text())));
        }
        return sum;
    }
    /// The profit after issue 0755 in the ledger's row for it (the row of a draw without a bet
    /// books nothing); none without a row.
    std::optional<Decimal> ledgerProfit() const
    {
        for (const auto& [path, bytes] : sim.dataFiles.contents) {
            const std::size_t at = bytes.find(",20240315-0755,");
            if (at == std::string::npos)
                continue;
            std::string field;
            std::size_t start = bytes.rfind('\n', at) + 1;
            for (int column = 0; column <= 10; ++column) {
                const std::size_t end = bytes.find(',', start);
                field = bytes.substr(start, end - start);
                start = end + 1;
            }
            return Decimal::Parse(FromAscii(field));
        }
        return std::nullopt;
    }
    /// The ledger booked exactly what the page's record makes.
    void expectLedgerAgreesWithPage()
    {
        const std::optional<Decimal> booked = ledgerProfit();
        ASSERT_TRUE(booked) << "the draw of 0755 is settled";
        EXPECT_EQ(ToUtf8(booked->toText()), ToUtf8(pageProfit().toText()));
    }
    /// The input the entry sent from its start on.
    std::size_t entryEvents()
    {
        std::size_t n = 0;
        for (const InputEvent& e : sim.input.events())
            n += e.atMs >= entryStart() ? 1 : 0;
        return n;
    }
};

TEST_F(PopupAtTheBet, APopupThatStaysOpenStopsTheEntryBeforeItsFirstClickAndNothingIsBooked)
{
    // A right-click menu opened at 12:34:30 that will not close while the loop runs.
    sim.loop.at(w.msAt(12, 34, 30), [this] { sim.grabs.ownPopupOpen = sim.grabs.ownPopupStaysOpen = true; });
    runAutomaticUntil(35, 20);

    EXPECT_TRUE(page.bets().empty());
    EXPECT_EQ(entryEvents(), 0u) << "nothing is clicked or typed into the popup";
    expectLedgerAgreesWithPage();
    EXPECT_FALSE(f.betPlaced);
    EXPECT_TRUE(safety::ReadJournal(w.t.app, u"20240315-0755").empty());
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(recordsSay(safety::kOwnPopupOpenReason)) << ToUtf8(f.Text2.text());
    EXPECT_FALSE(recordsSay(automation::kPartlyEnteredNote));
}

TEST_F(PopupAtTheBet, APopupThatClosesIsClosedAndThePageGetsTheBetTheLedgerBooks)
{
    sim.loop.at(w.msAt(12, 34, 30), [this] { sim.grabs.ownPopupOpen = true; });
    runAutomaticUntil(35, 20);

    EXPECT_FALSE(sim.grabs.ownPopupOpen);
    ASSERT_EQ(page.bets().size(), 1u);
    EXPECT_EQ(page.bets()[0].rows[0], (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(page.bets()[0].multiplier, "1");
    for (const InputEvent& e : sim.input.events())
        EXPECT_FALSE(e.intoGrab) << "an event at " << e.atMs << " went into the popup";
    expectLedgerAgreesWithPage();
    EXPECT_TRUE(f.automaticMode());
}

// Another client's grab that begins in the middle of the entry (after the first digit at +1.7 s,
// in the key waits at +2.55 s, in the last second before the bet button at +3.3 s) stops it at
// its next step: nothing goes into the grab, the page takes no bet and nothing is booked.
struct GrabMidEntry : PopupAtTheBet, ::testing::WithParamInterface<int>
{};

TEST_P(GrabMidEntry, StopsTheEntryAtItsNextStepWithThePartlyEnteredNote)
{
    const std::int64_t grabbed = entryStart() + GetParam();
    sim.grabs.otherPointerFromMs = grabbed;
    runAutomaticUntil(35, 20);

    EXPECT_TRUE(page.bets().empty());
    for (const InputEvent& e : sim.input.events())
        EXPECT_LT(e.atMs, grabbed) << "input " << e.atMs - grabbed << " ms after the grab";
    expectLedgerAgreesWithPage();
    EXPECT_FALSE(f.betPlaced);
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(recordsSay(Text(safety::kPointerGrabbedReason) + Text(automation::kPartlyEnteredNote)))
        << ToUtf8(f.Text2.text());
    EXPECT_TRUE(f.pagePartlyEntered);
}
INSTANTIATE_TEST_SUITE_P(Offsets, GrabMidEntry, ::testing::Values(1700, 2550, 3300));

struct GrabCase
{
    const char* name;
    bool pointer;
    bool keyboard;
    TextView reason;
};

struct GrabAtTheBet : PopupAtTheBet, ::testing::WithParamInterface<GrabCase>
{};

// Another client's grab (a drag in progress, a password prompt holding the keyboard) stops the
// entry before its first click, and the line names what is held.
TEST_P(GrabAtTheBet, StopsTheEntryBeforeItsFirstClickAndNamesTheGrab)
{
    if (GetParam().pointer)
        sim.grabs.grabPointerNow();
    if (GetParam().keyboard)
        sim.grabs.grabKeyboardNow();
    runAutomaticUntil(35, 20);

    EXPECT_TRUE(page.bets().empty());
    EXPECT_EQ(entryEvents(), 0u);
    expectLedgerAgreesWithPage();
    EXPECT_FALSE(f.automaticMode());
    EXPECT_TRUE(recordsSay(GetParam().reason)) << ToUtf8(f.Text2.text());
    EXPECT_FALSE(f.pagePartlyEntered);
}
INSTANTIATE_TEST_SUITE_P(Cases, GrabAtTheBet,
                         ::testing::Values(GrabCase{"pointer", true, false, safety::kPointerGrabbedReason},
                                           GrabCase{"keyboard", false, true, safety::kKeyboardGrabbedReason},
                                           GrabCase{"both", true, true, safety::kPointerGrabbedReason}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(PopupAtTheBet, AKeyboardGrabTakenAfterTheDigitsStopsTheEntryBeforeItTypesAKey)
{
    // The digits are clicked at +1.5, +1.8 and +2.1 s; the field's click and its keys follow at +2.4 s.
    const std::int64_t grabbed = entryStart() + 2300;
    sim.grabs.otherKeyboardFromMs = grabbed;
    runAutomaticUntil(35, 20);

    for (const InputEvent& e : sim.input.events()) {
        EXPECT_FALSE(e.intoGrab);
        EXPECT_FALSE(e.kind == InputEvent::Kind::KeyDown && e.atMs >= entryStart()) << "a key at " << e.atMs;
    }
    EXPECT_TRUE(page.bets().empty());
    expectLedgerAgreesWithPage();
    EXPECT_TRUE(recordsSay(Text(safety::kKeyboardGrabbedReason) + Text(automation::kPartlyEnteredNote)));
}

} // namespace
} // namespace tessaly::testing
