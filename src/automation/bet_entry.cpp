#include "automation/bet_entry.h"

#include "automation/click_map.h"
#include "automation/plan_copy.h"
#include "automation/pointer_actions.h"
#include "base/convert.h"
#include "platform/input.h"
#include "window/app.h"

namespace tessaly::automation {
namespace {

using platform::kVk0;
using platform::kVkA;
using platform::kVkBack;
using platform::kVkControl;

// The waits of the entry, in milliseconds: they give the page time to react to each step.
constexpr int kSettleBeforeMs = 1000;
constexpr int kAfterCodesMs = 500;
constexpr int kPerCodeMs = 300;
constexpr int kPerKeyStepMs = 100;
constexpr int kBeforeBetButtonMs = 1000;

// The steps themselves. The public operations below add only the rule that nothing moves the
// pointer while an entry runs; the entry calls these directly.

void NumberButton(window::App& app, int index)
{
    detail::ClickAt(app, ResolveNumberPoint(app.form, index));
}

void AnyPoint(window::App& app)
{
    app.os.windowing.makeTopmost();
    detail::ClickAt(app, ParseScreenPoint(app.form.Tww[10].text()));
}

void BetButton(window::App& app)
{
    detail::ClickAt(app, ParseScreenPoint(app.form.Tok.text()));
}

void ByCode(window::App& app, char16_t code)
{
    if (code >= u'0' && code <= u'9')
        NumberButton(app, code - u'0');
    else if (code == u'A')
        AnyPoint(app);
    else if (code == u'B')
        NumberButton(app, 11);
}

void PressKey(window::App& app, int virtualKey)
{
    app.os.input.keyDown(virtualKey);
    app.os.input.keyUp(virtualKey);
}

/// Marks the entry as running for its whole length, however it ends.
class EntryScope
{
public:
    explicit EntryScope(window::Form1& form) : form_(form) { form_.betEntryRunning = true; }
    ~EntryScope() { form_.betEntryRunning = false; }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

private:
    window::Form1& form_;
};

} // namespace

Text BetCodes(TextView betText)
{
    Text s = Trim(betText);
    s = ReplaceAll(s, u"10", u"A");
    s = ReplaceAll(s, u"11", u"B");
    return ReplaceAll(s, u" ", u"");
}

Text MultiplierDigits(TextView text4, TextView text5)
{
    const auto a = Decimal::Parse(text4);
    const auto b = Decimal::Parse(text5);
    if (!a || !b)
        return {};
    const auto product = a->times(*b);
    if (!product)
        return {};
    // Only a whole number of zero or more can be typed as digit keys. Typing the digits of
    // "1.5" or "-6" would enter 15 or 6, a different stake than the boxes say; such a product
    // types nothing, as an empty box does, and the field keeps what it held.
    Text m = product->toText();
    for (char16_t c : m) {
        if (!IsAsciiDigit(c))
            return {};
    }
    return m;
}

void ClickNumberButton(window::App& app, int index)
{
    if (!app.form.betEntryRunning)
        NumberButton(app, index);
}

void ClickAnyPoint(window::App& app)
{
    if (!app.form.betEntryRunning)
        AnyPoint(app);
}

void ClickBetButton(window::App& app)
{
    if (!app.form.betEntryRunning)
        BetButton(app);
}

void ClickByCode(window::App& app, char16_t code)
{
    if (!app.form.betEntryRunning)
        ByCode(app, code);
}

void EnterBet(window::App& app)
{
    window::Form1& f = app.form;
    // A second entry while one runs would interleave two bets on one page. The waits below let
    // no event run, so nothing can call in meanwhile; the flag makes that a rule, not a hope.
    if (f.betEntryRunning)
        return;
    // Nothing is entered behind an open box, and without a row (no Combo1 selection) no digit
    // could be clicked: typing the multiple and pressing the bet button then would place a bet
    // that holds no digit.
    if (app.os.loop.modalOpen() || f.Combo1.listIndex() < 0 || f.Combo1.listIndex() > 4)
        return;
    const EntryScope scope(f);

    app.os.loop.sleep(kSettleBeforeMs);
    // Any step that fails from here on (an unusable point, a box that is not a number) is
    // skipped, and the entry goes on with the next one.
    const Text codes = BetCodes(f.Text1.text());
    app.os.loop.sleep(kAfterCodesMs);

    // A zero stake enters nothing. An empty or unreadable Text4 is no zero: the entry goes on.
    if (const auto stake = Decimal::Parse(f.Text4.text()); stake && stake->isZero())
        return;

    for (char16_t code : codes) {
        ByCode(app, code);
        app.os.loop.sleep(kPerCodeMs); // also after a character that clicks nothing
    }

    detail::ClickAt(app, ParseScreenPoint(f.Tbt.text()));
    PressKey(app, kVkBack);
    app.os.loop.sleep(kPerKeyStepMs);
    app.os.input.keyDown(kVkControl);
    PressKey(app, kVkA);
    app.os.input.keyUp(kVkControl);
    app.os.loop.sleep(kPerKeyStepMs);

    for (char16_t digit : MultiplierDigits(f.Text4.text(), f.Text5.text())) {
        PressKey(app, kVk0 + (digit - u'0'));
        app.os.loop.sleep(kPerKeyStepMs);
    }

    app.os.loop.sleep(kBeforeBetButtonMs);
    BetButton(app);
    f.betPlaced = true;
    f.betGivenUpPeriods.clear();
}

void WireAutomation(window::App& app)
{
    // cmdtest's Click (the manual entry) and Timer3 belong to run control, which calls EnterBet.
    app.form.Check1.onClick = [&app] { Check1_Click(app); };
}

} // namespace tessaly::automation
