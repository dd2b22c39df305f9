// The page soak: the whole program in automatic mode on virtual time for a day, betting into a
// betting page on the sim's screen (SimBettingPage), calibrated with its references. Faults of the
// page (an overlay, a scroll, a zoom, disabled buttons, a refused or a slow bet) come and go at
// random virtual moments of a seeded generator (TESSALY_PAGE_SOAK_FAULTS=0 leaves them out); the
// user starts automatic mode again after every stop.
//
// It checks against the page's own record (the bets it took) and the digits the sim draw
// service published, never against the program's counters: no booking without a bet the page
// took, no bet the page took without its booking, each booked at the digits and the multiple the
// page took.
//
//   TESSALY_PAGE_SOAK_DAYS=3 TESSALY_PAGE_SOAK_FAULTS=1 build/dev/tests/tessaly_sim_tests
//   --gtest_filter='PageSoak*'
#include "../cycle/cycle_world.h"
#include "platform/sim/sim_betting_page.h"
#include "stake/ledger_file.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>

namespace tessaly::testing {
namespace {

using platform::sim::PageFault;

int EnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

struct PageSoak
{
    explicit PageSoak(std::uint32_t seed) : rng(seed) {}

    SimApp t{LocalDateTime{Date{2024, 3, 15}, 0, 0, 20, 0}};
    ScriptedDrawService service{t};
    platform::sim::SimBettingPage page{t.sim.clock, t.sim.input};
    platform::Services services{t.sim.clock,       t.sim.loop,       t.sim.http,       t.sim.input,
                                t.sim.windowing,   t.sim.clipboard,  t.sim.shell,      t.sim.keystore,
                                t.sim.files,       t.sim.dialogs,    t.sim.sound,      t.sim.random,
                                t.sim.instance,    t.sim.trace,      t.sim.stop,       t.sim.probe,
                                t.sim.state,       t.sim.marker,     t.sim.dataFiles,  t.sim.notifier,
                                t.sim.captureKeys, t.sim.pointGuide, t.sim.fileDialog, page};
    window::App app{t.form, services, t.deploy};
    std::mt19937 rng;

    void click(pagecheck::Point at)
    {
        t.sim.input.moveTo(at.x, at.y);
        t.sim.input.leftClick();
        t.sim.clock.advance(10);
    }

    /// The points of the page and their references, as the calibration takes them.
    void calibrate()
    {
        window::Form1& f = t.form;
        const auto text = [](pagecheck::Point p) {
            return FromAscii(std::to_string(p.x) + "," + std::to_string(p.y));
        };
        for (int d = 0; d < 10; ++d)
            f.Tww[static_cast<std::size_t>(d)].setText(text(page.digitPoint(0, d)));
        f.Tww[11].setText(text(page.digitPoint(0, 10)));
        f.Tww[10].setText(u"1000,100"); // a blank spot of the page
        f.Texcha.setText(FromAscii(std::to_string(platform::sim::SimBettingPage::kRowPitch)));
        f.Tbt.setText(text(page.multiplierPoint()));
        f.Tok.setText(text(page.betPoint()));
        pagecheck::PageReferences refs;
        for (int row = 0; row < pagecheck::PageReferences::kRows; ++row) {
            for (int d = 0; d < pagecheck::PageReferences::kDigits; ++d) {
                const pagecheck::Point at = page.digitPoint(row, d);
                const pagecheck::Rect rect = pagecheck::ReferenceRect(at);
                auto& digit = refs.digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(d)];
                digit.at = at;
                digit.looks.unselected = page.capture(rect).value();
                click(at);
                digit.looks.selected = page.capture(rect).value();
                click(at);
            }
        }
        refs.multiplier = {page.multiplierPoint(),
                           page.capture(pagecheck::ReferenceRect(page.multiplierPoint())).value()};
        refs.betButton = {page.betPoint(), page.capture(pagecheck::ReferenceRect(page.betPoint())).value()};
        f.pageReferences = std::move(refs);
        f.windowGuardUnsetTold = true;
    }

    /// A fault now and then, for a few seconds to a few minutes, at any moment of the period.
    void scheduleFaults(std::int64_t fromMs, std::int64_t toMs)
    {
        const PageFault kinds[] = {PageFault::Overlay,  PageFault::Scroll, PageFault::Zoom,
                                   PageFault::Disabled, PageFault::Refuse, PageFault::SlowBet};
        for (std::int64_t at = fromMs; at < toMs;) {
            at += std::uniform_int_distribution<std::int64_t>(5 * 60'000, 40 * 60'000)(rng);
            const PageFault kind = kinds[std::uniform_int_distribution<int>(0, 5)(rng)];
            page.setFaultAt(at, kind);
            at += std::uniform_int_distribution<std::int64_t>(3'000, 180'000)(rng);
            page.setFaultAt(at, PageFault::None);
        }
    }
};

TEST(PageSoak, NoBookingWithoutAPageBetAndNoPageBetWithoutABooking)
{
    const int days = EnvInt("TESSALY_PAGE_SOAK_DAYS", 1);
    const bool faults = EnvInt("TESSALY_PAGE_SOAK_FAULTS", 1) != 0;
    PageSoak s(20240315u);
    window::Form1& f = s.t.form;
    program::WireForm(s.app);
    ASSERT_TRUE(program::Form_Load(s.app));
    program::StartTimers(s.app);
    s.calibrate();
    f.Tbts.setText(u"1,2,4,8,16");
    f.Combo1.setListIndex(0);
    f.Text1.setText(u"9 ");
    f.Text6.setText(u"1");
    f.Tyczq.setText(u"100");
    const std::int64_t startMs = s.t.sim.clock.nowMs();
    const std::int64_t endMs = startMs + days * 1440LL * 60'000;
    if (faults)
        s.scheduleFaults(startMs, endMs);
    // The user looks in at 0:20 of every period and starts automatic mode again after a stop,
    // once the page is cleared of a bet left on it.
    std::function<void()> visit = [&] {
        if (!f.automaticMode()) {
            for (int row = 0; row < 5; ++row) {
                for (int d = 0; d <= 10; ++d) {
                    if (s.page.selected(row, d))
                        s.click(s.page.digitPoint(row, d));
                }
            }
            f.Cmdzidong.click();
        }
        s.t.sim.loop.at(s.t.sim.clock.nowMs() + 60'000, visit);
    };
    s.t.sim.loop.at(startMs + 20'000, visit);
    s.t.sim.loop.runUntil(endMs);

    // The page's record: each bet it took, by the issue running when it took it.
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    std::map<Text, platform::sim::PageBet> taken;
    int doubled = 0;
    for (const platform::sim::PageBet& bet : s.page.bets()) {
        const Text issue = drawdata::RunningIssueId(length, FromEpochMs(bet.atMs));
        doubled += taken.emplace(issue, bet).second ? 0 : 1;
    }
    // The bookings: the ledger rows of a bet (a page word), by issue.
    std::map<Text, std::vector<Text>> booked;
    for (const auto& [path, bytes] : s.t.sim.dataFiles.contents) {
        for (const std::string& line : stake::CompleteLedgerLines(bytes)) {
            const std::vector<Text> fields = Split(FromUtf8(line), u",");
            if (fields.size() == 15 && !fields[14].empty())
                booked[fields[1]] = fields;
        }
    }
    int withoutPageBet = 0, withoutBooking = 0, wrongTerms = 0;
    for (const auto& [issue, row] : booked) {
        const auto bet = taken.find(issue);
        if (bet == taken.end()) {
            ++withoutPageBet;
            ADD_FAILURE() << "booked without a bet on the page: " << ToUtf8(issue);
            continue;
        }
        Text digits;
        for (const int d : bet->second.rows[0])
            digits += static_cast<char16_t>(u'0' + d);
        const std::string drawn = s.service.digitsOf(f.feedName, issue);
        const bool hit = digits.find(static_cast<char16_t>(drawn[0])) != Text::npos;
        if (row[5] != digits || ToInt16(row[7]) != ToInt16(FromAscii(bet->second.multiplier)) ||
            row[3] != FromAscii(drawn) || row[11].starts_with(u"中") != hit) {
            ++wrongTerms;
            ADD_FAILURE() << "booked otherwise than the page took it: " << ToUtf8(issue);
        }
    }
    for (const auto& [issue, bet] : taken) {
        // The bet of the last period is settled after the soak's end.
        if (booked.count(issue) == 0 && bet.atMs < endMs - 2 * 60'000) {
            ++withoutBooking;
            ADD_FAILURE() << "a bet on the page without its booking: " << ToUtf8(issue);
        }
    }
    std::cout << "page soak: " << days << " day(s), faults " << (faults ? "on" : "off") << ": "
              << taken.size() << " bets taken by the page, " << s.page.refused().size() << " refused, "
              << booked.size() << " bookings; " << withoutPageBet << " without a page bet, " << withoutBooking
              << " page bets without a booking, " << wrongTerms << " booked otherwise, " << doubled
              << " second bets on an issue\n";
    EXPECT_GT(taken.size(), 1000u * static_cast<std::size_t>(days) / (faults ? 2u : 1u));
    EXPECT_EQ(doubled, 0);
}

} // namespace
} // namespace tessaly::testing
