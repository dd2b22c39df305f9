#pragma once
// The world of the tests of one issue's bets and of bets through faults: the program on the sim
// platform, calibrated, with the page's bets and the ledger rows on the sim disk at hand.
#include "cycle_world.h"
#include "page_bets.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tessaly::testing {

/// Started at 12:34:20 and calibrated, on 万位 at 厘; every issue draws 11111 (万 = 1).
struct BetsWorld
{
    explicit BetsWorld(LocalDateTime at = LocalDateTime{Date{2024, 3, 15}, 12, 34, 20, 0}) : w(at) {}
    CycleWorld w;
    window::Form1& f = w.t.form;
    std::unique_ptr<RecordWatcher> records;

    void start(int lottery = 0)
    {
        w.service.digitsOf = [](const Text&, const Text&) { return std::string("11111"); };
        ASSERT_TRUE(w.start());
        w.betNineOnWan(lottery);
        // Every draw is 11111: the same-number rules would stop any run of misses.
        f.Check3.setValue(0);
        records = std::make_unique<RecordWatcher>(f.Text2, w.t.sim.clock);
    }
    void at(int h, int m, int s, std::function<void()> fn)
    {
        w.t.sim.loop.at(w.msAt(h, m, s), std::move(fn));
    }
    void runUntil(int h, int m, int s) { w.t.sim.loop.runUntil(w.msAt(h, m, s)); }
    /// Automatic mode from 12:34:40 bets `automatic` on 0756 (at 12:35:39), and the user adds
    /// `byHand` on the same issue by hand at 12:35:45.
    void twoBetsOn0756(Text automatic, Text byHand)
    {
        at(12, 34, 40, [this] { f.Cmdzidong.click(); });
        at(12, 35, 20, [this, automatic] { f.Text1.setText(automatic); });
        at(12, 35, 45, [this, byHand] {
            f.Text1.setText(byHand);
            f.cmdtest.click();
        });
    }
    std::size_t pageBetsBetween(std::int64_t fromMs, std::int64_t toMs) const
    {
        std::size_t n = 0;
        for (const PageBet& b : PageBets(w.t.sim.input.events()))
            n += (b.atMs >= fromMs && b.atMs < toMs) ? 1 : 0;
        return n;
    }
    /// What the page's bets made against the published 11111 at 厘 (position 万).
    Decimal pageProfit(std::int64_t beforeMs) const
    {
        Decimal sum;
        for (const PageBet& bet : PageBets(w.t.sim.input.events())) {
            if (bet.atMs >= beforeMs)
                continue;
            const bool hit = bet.row == 0 && bet.digits.find(u'1') != Text::npos;
            sum = *sum.plus(PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(u"19.70")));
        }
        return sum;
    }
    int ledgerRowsOf(const std::string& issue) const { return LedgerRowsOf(w.t.sim, issue); }
    /// The ledger rows of the issue on the sim disk that hold `needle` too.
    int rowsWith(const std::string& issue, const std::string& needle) const
    {
        int n = 0;
        for (const auto& [path, bytes] : w.t.sim.dataFiles.contents) {
            std::size_t start = 0;
            while (start < bytes.size()) {
                std::size_t end = bytes.find("\r\n", start);
                if (end == std::string::npos)
                    end = bytes.size();
                const std::string line = bytes.substr(start, end - start);
                if (line.find(issue) != std::string::npos && line.find(needle) != std::string::npos)
                    ++n;
                start = end + 2;
            }
        }
        return n;
    }
    std::string all() const { return records->timed(); }
};

} // namespace tessaly::testing
