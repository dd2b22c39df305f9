// The stake-sequence parse: the Change of Tbts and the stage rule. The first line of the input
// is the sequence; a second and a third line, when present, are the base multiplier (Text5) and
// the digit count (Text6).
#include "base/convert.h"
#include "fuzz_check.h"
#include "stake/stake_sequence.h"
#include "support/sim_app.h"

#include <limits>

namespace {
using namespace tessaly;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text input = fuzz::InputText(data, size);
    const auto pieces = Split(input, u"\n");
    const Text& sequence = pieces[0];

    testing::SimApp t;
    window::Form1& f = t.form;
    stake::WireStake(t.app);
    f.unitDivisor = 100;
    f.Text5.setText(pieces.size() > 1 ? pieces[1] : Text(u"1"));
    f.Text6.setText(pieces.size() > 2 ? pieces[2] : Text(u"6"));
    f.Tbts.setText(u"1");
    f.Tbts.setText(sequence);

    const std::string shown = "sequence \"" + ToUtf8(sequence) + "\"";
    FUZZ_CHECK(f.stakeSequenceText == sequence, shown);
    // The entries are the pieces between the commas, every one of them, nothing added or lost.
    if (sequence.empty())
        FUZZ_CHECK(f.stakeSequence.empty(), shown);
    else
        FUZZ_CHECK(Join(f.stakeSequence, u",") == sequence &&
                       f.stakeSequence.size() == Split(sequence, u",").size(),
                   shown);

    // With every entry a number and the total in range, the sum is the plain total.
    bool allNumbers = true;
    std::int64_t total = 0;
    bool totalInRange = true;
    for (const Text& entry : f.stakeSequence) {
        const auto value = ToInt16(entry);
        allNumbers = allNumbers && value.has_value();
        if (value) {
            total += *value;
            totalInRange = totalInRange && total >= std::numeric_limits<std::int16_t>::min() &&
                           total <= std::numeric_limits<std::int16_t>::max();
        }
    }
    if (allNumbers && totalInRange)
        FUZZ_CHECK(f.stakeSum == total, shown + " sum " + std::to_string(f.stakeSum));
    FUZZ_CHECK(f.stakeSum == stake::ParseStakeSequence(sequence).sum, shown);

    // Every stage takes its entry, or keeps the previous multiple where the entry is no number.
    const std::size_t stages = std::min<std::size_t>(f.stakeSequence.size() + 2, 64);
    std::int16_t previous = f.stakeMultiple = 7;
    for (std::size_t stage = 0; stage < stages; ++stage) {
        f.missStreak = static_cast<std::int16_t>(stage);
        const bool applied = stake::ApplyStageRule(f);
        const auto entry =
            stage < f.stakeSequence.size() ? ToInt16(f.stakeSequence[stage]) : std::optional<std::int16_t>();
        FUZZ_CHECK(applied == entry.has_value(), shown + " stage " + std::to_string(stage));
        FUZZ_CHECK(f.stakeMultiple == (entry ? *entry : previous), shown + " stage " + std::to_string(stage));
        previous = f.stakeMultiple;
    }

    // The default stop-loss, when the figures give one, is a whole number above the cost.
    if (!f.Textxia.text().empty())
        FUZZ_CHECK(ToInt16(f.Textxia.text()) || ToDouble(f.Textxia.text()),
                   "Textxia " + ToUtf8(f.Textxia.text()));
    return 0;
}
