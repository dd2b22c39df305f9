#pragma once
// The outside world of the cycle tests: a scripted draw-results service that publishes every
// issue a few seconds after its draw with digits fixed by the issue, and a window wired with
// the real handlers on the deterministic platform.

#include "base/convert.h"
#include "drawdata/issue_clock.h"
#include "page_bets.h"
#include "program/startup.h"
#include "support/sim_app.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

/// The draw-results service, by the address the client builds: base + key + "/" + issue + feed.
class ScriptedDrawService
{
public:
    explicit ScriptedDrawService(SimApp& t) : t_(t)
    {
        t.sim.http.setResponder([this](const Text& url) { return answer(url); });
    }

    /// Milliseconds after the draw at which the service has the document.
    int publishDelayMs = 2000;
    /// Latency of a request for `issue` made at `nowMs`; 0 when unset.
    std::function<int(const Text& issue, std::int64_t nowMs)> latency;
    /// An empty answer (a failed download) for a request for `issue` made at `nowMs`.
    std::function<bool(const Text& issue, std::int64_t nowMs)> fails;
    /// The issue whose document answers a request for `issue` made at `nowMs` (a stale cache
    /// answers with an older one); by default the issue asked for.
    std::function<Text(const Text& issue, std::int64_t nowMs)> servedIssue;
    /// Rewrites the document's code member (a blank after the colon, a short list); unset: none.
    std::function<std::string(const Text& issue, std::int64_t nowMs, const std::string& code)> codeMember;
    /// The digits of an issue; by default fixed by a hash of the feed and the issue.
    std::function<std::string(const Text& feed, const Text& issue)> digitsOf = DefaultDigits;

    static std::string DefaultDigits(const Text& feed, const Text& issue)
    {
        std::uint64_t h = 1469598103934665603ULL;
        for (char16_t c : feed + issue)
            h = (h ^ c) * 1099511628211ULL;
        std::string digits;
        for (int i = 0; i < 5; ++i) {
            h = h * 6364136223846793005ULL + 1442695040888963407ULL;
            digits.push_back(static_cast<char>('0' + (h >> 33) % 10));
        }
        return digits;
    }

    /// The moment the issue is drawn (epoch ms): period k of the day ends k periods after midnight.
    static std::optional<std::int64_t> DrawMs(const Text& issue, int periodMinutes)
    {
        if (issue.size() != 13 || issue[8] != u'-')
            return std::nullopt;
        const auto y = ToInt16(issue.substr(0, 4));
        const auto m = ToInt16(issue.substr(4, 2));
        const auto d = ToInt16(issue.substr(6, 2));
        const auto n = ToInt16(issue.substr(9, 4));
        if (!y || !m || !d || !n)
            return std::nullopt;
        const LocalDateTime midnight{Date{*y, *m, *d}, 0, 0, 0, 0};
        return ToEpochMs(midnight) + static_cast<std::int64_t>(*n) * periodMinutes * 60'000;
    }

    int requestsFor(const Text& issue) const
    {
        int count = 0;
        for (const auto& r : t_.sim.http.requests())
            count += Contains(r.url, issue) ? 1 : 0;
        return count;
    }

private:
    platform::sim::ScriptedHttp::Answer answer(const Text& url)
    {
        const std::size_t feedAt = url.rfind(u'/');
        if (feedAt == Text::npos || feedAt < 13)
            return {};
        const Text feed = url.substr(feedAt);
        const Text asked = url.substr(feedAt - 13, 13);
        const int minutes = Contains(feed, u"300") ? 5 : 1;
        const std::int64_t now = t_.sim.clock.nowMs();
        const Text issue = servedIssue ? servedIssue(asked, now) : asked;
        const int delay = latency ? latency(issue, now) : 0;
        if (fails && fails(asked, now))
            return {Text(), delay};
        const std::optional<std::int64_t> drawn = DrawMs(issue, minutes);
        // The document is looked up when the request arrives, after its latency.
        if (!drawn || now + delay < *drawn + publishDelayMs)
            return {u"{\"msg\":\"not yet\",\"data\":[]}", delay};
        const std::string digits = digitsOf(feed, issue);
        const LocalDateTime at = FromEpochMs(*drawn);
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", at.date.year, at.date.month,
                      at.date.day, at.hour, at.minute, at.second);
        std::string code;
        for (char c : digits) {
            if (!code.empty())
                code += ',';
            code += c;
        }
        std::string member = "\"code\":\"" + code + "\"";
        if (codeMember)
            member = codeMember(asked, now, member);
        const std::string body = "{\"opendate\":\"" + std::string(when) + "\",\"issue\":\"" + ToUtf8(issue) +
                                 "\",\"rows\":1," + member + "}";
        return {FromUtf8(body), delay};
    }

    SimApp& t_;
};

/// The window wired with the real handlers, as the program runs it.
struct CycleWorld
{
    explicit CycleWorld(LocalDateTime start) : t(start), service(t) {}

    /// WireForm, the load of the window, then the timers.
    bool start()
    {
        program::WireForm(t.app);
        if (!program::Form_Load(t.app))
            return false;
        program::StartTimers(t.app);
        return true;
    }

    /// The calibrated points of the betting page, so every click lands somewhere known.
    void calibrate()
    {
        for (int i = 0; i < 12; ++i)
            t.form.Tww[static_cast<std::size_t>(i)].setText(FromAscii(std::to_string(100 + 40 * i) + ",300"));
        t.form.Texcha.setText(u"40");
        t.form.Tbt.setText(u"700,500");
        t.form.Tok.setText(u"800,600");
    }
    /// Takes over what a killed program left on the disk: the settings files, the state folder
    /// and the data folder. Before start(), as a restart reads them.
    void takeDiskOf(const CycleWorld& killed)
    {
        t.sim.files.contents = killed.t.sim.files.contents;
        t.sim.state.files = killed.t.sim.state.files;
        t.sim.dataFiles.contents = killed.t.sim.dataFiles.contents;
    }
    /// After start(): selects `lottery` (a process always starts on the first), calibrates and
    /// sets the bet the booking tests make: "9" on 万位 at 厘, one digit, the stakes 1,2,4,8,16 and
    /// a prediction cycle of 100, so the digits stay.
    void betNineOnWan(int lottery = 0)
    {
        if (lottery != 0)
            t.form.Combo2.setListIndex(lottery);
        calibrate();
        t.form.Tbts.setText(u"1,2,4,8,16");
        t.form.Combo1.setListIndex(0);
        t.form.Text1.setText(u"9 ");
        t.form.Text6.setText(u"1");
        t.form.Tyczq.setText(u"100");
    }

    /// Clicks on the bet button (Tok) with their virtual times.
    std::vector<std::int64_t> betClicks() const
    {
        std::vector<std::int64_t> at;
        for (const auto& e : t.sim.input.events()) {
            if (e.kind == platform::sim::InputEvent::Kind::Click && e.x == 800 && e.y == 600)
                at.push_back(e.atMs);
        }
        return at;
    }

    std::int64_t msAt(int hour, int minute, int second, int ms = 0)
    {
        LocalDateTime at = t.sim.clock.now();
        at.hour = hour, at.minute = minute, at.second = second, at.millisecond = ms;
        return ToEpochMs(at);
    }

    SimApp t;
    ScriptedDrawService service;
};

/// Every new top line of the records box, with the virtual time it was written at.
class RecordWatcher final : public window::ControlObserver
{
public:
    struct Line
    {
        Text text;
        std::int64_t atMs = 0;
    };

    RecordWatcher(window::RichTextBox& box, platform::sim::SimClock& clock) : box_(box), clock_(clock)
    {
        box.setObserver(this);
        last_ = box.text();
    }
    ~RecordWatcher() override { box_.setObserver(nullptr); }

    void controlChanged(window::Control&) override
    {
        // Writing a line always changes the length; formatting and the caret never do.
        const Text& now = box_.text();
        if (now.size() == last_.size())
            return;
        // A written line goes on top of the old text.
        if (now.size() > last_.size() && now.compare(now.size() - last_.size(), last_.size(), last_) == 0) {
            Text added = now.substr(0, now.size() - last_.size());
            if (EndsWithCrLf(added))
                added.resize(added.size() - 2);
            lines.push_back({added, clock_.nowMs()});
        }
        last_ = now;
    }

    std::vector<Line> lines;

    /// The lines written, oldest first, each after the date and time it was written at: what a
    /// failing booking test prints.
    std::string timed() const
    {
        std::string s;
        for (const Line& line : lines)
            s += ToUtf8(FormatDateTime(FromEpochMs(line.atMs))) + "  " + ToUtf8(line.text) + "\n";
        return s;
    }

private:
    static bool EndsWithCrLf(const Text& s)
    {
        return s.size() >= 2 && s[s.size() - 2] == u'\r' && s.back() == u'\n';
    }
    window::RichTextBox& box_;
    platform::sim::SimClock& clock_;
    Text last_;
};

/// A record line's fields, split at its blanks, without the page word a bet's line ends with
/// (checked or unchecked): the fields every line of a booked draw has.
inline std::vector<Text> RecordLineFields(TextView line)
{
    std::vector<Text> fields = Split(line, u" ");
    if (fields.size() == 10 && (fields.back() == u"checked" || fields.back() == u"unchecked"))
        fields.pop_back();
    return fields;
}
/// The line without its page word: what a replay without a page writes for it.
inline Text WithoutPageWord(TextView line)
{
    for (const TextView word : {TextView(u" checked"), TextView(u" unchecked")}) {
        if (line.ends_with(word) && RecordLineFields(line).size() == 9)
            return Text(line.substr(0, line.size() - word.size()));
    }
    return Text(line);
}

/// The rows of the issue ("20240315-0755") in every ledger file on the sim disk.
inline int LedgerRowsOf(const platform::sim::SimPlatform& sim, const std::string& issue)
{
    int n = 0;
    for (const auto& [path, bytes] : sim.dataFiles.contents) {
        for (std::size_t at = bytes.find(issue); at != std::string::npos; at = bytes.find(issue, at + 1))
            ++n;
    }
    return n;
}

/// What the page's bets clicked before `beforeMs` book at 厘 against the digits the service
/// published for lottery `feed` (the window's, unless given): each on the issue running when its
/// bet button went, a hit when the digit published at its row is among the digits clicked.
inline Decimal PageProfit(const CycleWorld& w, const window::Form1& f,
                          std::int64_t beforeMs = std::numeric_limits<std::int64_t>::max(),
                          std::optional<Text> feed = std::nullopt)
{
    const drawdata::PeriodLength length = drawdata::PeriodLengthOf(f);
    Decimal sum;
    for (const PageBet& bet : PageBets(w.t.sim.input.events())) {
        if (bet.atMs >= beforeMs)
            continue;
        const Text issue = drawdata::RunningIssueId(length, FromEpochMs(bet.atMs));
        const std::string drawn = w.service.digitsOf(feed.value_or(f.feedName), issue);
        const bool hit =
            bet.row >= 0 &&
            bet.digits.find(static_cast<char16_t>(drawn[static_cast<std::size_t>(bet.row)])) != Text::npos;
        sum =
            *sum.plus(PageBooking(bet, hit, *Decimal::Parse(u"0.002"), *Decimal::Parse(f.Tjiangjin.text())));
    }
    return sum;
}

} // namespace tessaly::testing
