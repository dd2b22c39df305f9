#include "backtest/engine.h"

namespace tessaly::backtest {

SeedResult ReplaySeed(const Rules&, std::span<const Draw>, std::size_t, std::uint64_t seed,
                      const ReplayOptions&)
{
    SeedResult r;
    r.seed = seed;
    return r;
}

std::vector<SeedResult> ReplaySeeds(const Rules&, std::span<const Draw>, std::size_t,
                                    std::span<const std::uint64_t> seeds, const RunOptions&)
{
    return std::vector<SeedResult>(seeds.size());
}

std::vector<std::uint64_t> SeedRange(std::uint64_t first, std::size_t count)
{
    std::vector<std::uint64_t> seeds(count);
    for (std::size_t i = 0; i < count; ++i)
        seeds[i] = first + i;
    return seeds;
}

Percentiles PercentilesOf(std::vector<double>)
{
    return {};
}

Summary Summarise(std::span<const SeedResult>)
{
    return {};
}

std::vector<SweepRow> Sweep(const Rules&, const SweepGrid&, std::span<const Draw>, std::size_t,
                            std::span<const std::uint64_t>, const RunOptions&)
{
    return {};
}

} // namespace tessaly::backtest
