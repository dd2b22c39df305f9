// Placeholders so the program links while the stake and ledger rules are being written.
// Each definition moves to its own file when it is built; this file then goes away.
#include "stake/ledger.h"
#include "stake/stake_sequence.h"
#include "window/app.h"

namespace tessaly::stake {
void Tbts_Change(window::App&) {}
std::optional<StakeFigures> CurrentStakeFigures(const window::Form1&)
{
    return std::nullopt;
}
std::optional<double> CostOfBet(const window::Form1&, std::int16_t)
{
    return std::nullopt;
}
std::optional<double> NetWinOfHit(const window::Form1&, std::int16_t)
{
    return std::nullopt;
}
bool ApplyStageRule(window::Form1&)
{
    return false;
}
bool RefreshProfitLabel(window::App&, std::int16_t)
{
    return false;
}
void WireStake(window::App&) {}
bool CheckHit(TextView, TextView)
{
    return false;
}
void BookHit(window::Form1&) {}
void BookMiss(window::Form1&) {}
Text BuildRecordLine(const window::Form1&, const Text& summary, bool, const StakeFigures&, double)
{
    return summary;
}
void WriteRecordLine(window::Form1&, TextView) {}
void RefreshLedgerLabels(window::App&) {}
void ApplyRecordsLimit(window::App&) {}
} // namespace tessaly::stake
