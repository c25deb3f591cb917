// The rounds' figures printed: each way's rates, chunk time and switches as medians and spreads, the pairs'
// ratios, the metadata share and the wake-ups, each judged against its goal where it has one.
#include "bench/RoundFigures.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Each small function here takes one figure from a run; Values applies it to a way's passing
// rounds, SpreadOf reduces the results to median, lowest and highest, and the Print methods write
// them to standard output. A negative figure means "not measured" and is dropped by SpreadOf, so a
// spread that is not valid had nothing to show. One failed round replaces a way's whole row in
// PrintWays, while the other lines still use its passing rounds. Rounds are indexed by way, so
// each must hold an entry for every way asked about, and PrintWays needs at least one round.
double RealRate(const RunFigures& run) {
    return run.BytesPerSecond() / 1e6;
}
double CpuRate(const RunFigures& run) {
    return run.BytesPerAllCpuSecond() / 1e6;
}
// The average over the run's reading time: 0.5 s for 1000 chunks gives 500.
double ChunkMicroseconds(const RunFigures& run) {
    return run.chunks > 0 ? 1e6 * run.readSeconds / run.chunks : -1;
}
double SwitchesPerChunk(const RunFigures& run) {
    return run.SwitchesPerChunk();
}

double MostWakeupsPerChunk(const RunFigures& run) {
    return run.MostWakeupsPerChunk();
}
// In percent, so 0.02 s of 0.8 s gives 2.5. A measured zero still counts as a value; only a
// negative time marks the step as unmeasured.
double MetadataShare(const RunFigures& run) {
    return run.metadataSeconds >= 0 && run.readSeconds > 0 ? 100 * run.metadataSeconds / run.readSeconds : -1;
}

// Met when even the lowest round meets the goal, not met when not even the highest does.
const char* Verdict(const Spread& spread, double goal, bool bAtMost) {
    // Which end is best depends on the goal's direction. With a goal of at least 0.9, rounds of
    // 0.85-0.95 are undecided, because 0.85 misses it and 0.95 meets it.
    const double best = bAtMost ? spread.lowest : spread.highest;
    const double worst = bAtMost ? spread.highest : spread.lowest;
    const bool bWorstMeets = bAtMost ? worst <= goal : worst >= goal;
    const bool bBestMeets = bAtMost ? best <= goal : best >= goal;
    return bWorstMeets ? "met" : bBestMeets ? "undecided (the spread spans the goal)" : "not met";
}

} // namespace

Spread SpreadOf(std::vector<double> values) {
    // Must come before the sort: a -1 left in would become the lowest value and shift the median.
    std::erase_if(values, [](double value) { return value < 0; });
    Spread spread;
    if (values.empty()) {
        return spread;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Six values average those at indexes 2 and 3; five take the one at index 2.
    spread.median = values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    spread.lowest = values.front();
    spread.highest = values.back();
    spread.valid = true;
    return spread;
}

std::string RoundFigures::Failure(std::size_t way) const {
    for (const std::vector<RunFigures>& round : m_rounds) {
        if (!round[way].failure.empty()) {
            return round[way].failure;
        }
    }
    return {};
}

std::vector<double> RoundFigures::Values(std::size_t way, double (*value)(const RunFigures&)) const {
    std::vector<double> values;
    for (const std::vector<RunFigures>& round : m_rounds) {
        // Skipping failed rounds means a position in the result no longer tells its round, so two
        // ways' results cannot be paired by index.
        if (round[way].failure.empty()) {
            values.push_back(value(round[way]));
        }
    }
    return values;
}

void RoundFigures::PrintWays() const {
    std::printf("%-46s %7s %7s %9s %17s %10s %8s %10s\n", "way (medians of the rounds)", "chunks", "sides",
                "MB/s", "lowest-highest", "MB/cpu-s", "us/chunk", "sw/chunk");
    for (std::size_t way = 0; way < m_ways; ++way) {
        const std::string failure = Failure(way);
        const std::string& name = m_rounds.front()[way].name;
        if (!failure.empty()) {
            // A way left out ("not run: ...") did not fail.
            std::printf("%-46s %s%s\n", name.c_str(),
                        failure.starts_with("not run") ? "" : "failed: ", failure.c_str());
            continue;
        }
        const Spread real = SpreadOf(Values(way, RealRate));
        const Spread cpu = SpreadOf(Values(way, CpuRate));
        const Spread micro = SpreadOf(Values(way, ChunkMicroseconds));
        const Spread switches = SpreadOf(Values(way, SwitchesPerChunk));
        // Chunks and sides are shown from the first round alone, not as medians.
        const RunFigures& first = m_rounds.front()[way];
        // The dash stays when no round measured its switches.
        char switchText[16] = "-";
        if (switches.valid) {
            std::snprintf(switchText, sizeof switchText, "%.1f", switches.median);
        }
        std::printf("%-46s %7u %7u %9.1f %8.1f-%-8.1f %10.1f %8.1f %10s\n", name.c_str(), first.chunks,
                    first.sides, real.median, real.lowest, real.highest, cpu.median, micro.median,
                    switchText);
    }
    std::printf("(MB/cpu-s: the processor time of every process of the way, this one's inside the reads and "
                "the simulator's and the service's over the job; sw/chunk: context switches of all their "
                "threads a chunk)\n");
}

void RoundFigures::PrintPair(std::size_t numerator, std::size_t denominator, const char* what,
                             double goal) const {
    std::vector<double> ratios;
    for (const std::vector<RunFigures>& round : m_rounds) {
        const RunFigures& a = round[numerator];
        const RunFigures& b = round[denominator];
        // Both ways must have passed in the same round, and the rate is 0 when no reading time was
        // recorded, which would divide by zero.
        if (a.failure.empty() && b.failure.empty() && b.BytesPerSecond() > 0) {
            ratios.push_back(a.BytesPerSecond() / b.BytesPerSecond());
        }
    }
    // This is the median of the ratios, not the ratio of the medians: rounds of 100/200 and
    // 300/400 give 0.625, not 200/300.
    const Spread spread = SpreadOf(ratios);
    if (!spread.valid) {
        std::printf("way %zu / way %zu (%s): not measured\n", numerator, denominator, what);
        return;
    }
    std::printf("way %zu / way %zu (%s): median %.3f, rounds %.3f-%.3f", numerator, denominator, what,
                spread.median, spread.lowest, spread.highest);
    if (goal > 0) {
        std::printf(" (goal: at least %.2f: %s)", goal, Verdict(spread, goal, false));
    }
    std::printf("\n");
}

void RoundFigures::PrintMetadataShare(std::size_t way, double goal) const {
    // The share is in percent, so the goal must be too: 5 means 5 %.
    const Spread spread = SpreadOf(Values(way, MetadataShare));
    if (spread.valid) {
        std::printf("way %zu metadata, driver, service and client steps: median %.2f %% of a chunk's time, "
                    "rounds %.2f-%.2f %% (goal: at most %.0f %%: %s)\n",
                    way, spread.median, spread.lowest, spread.highest, goal, Verdict(spread, goal, true));
    }
}

Spread RoundFigures::MicrosecondsPerChunk(std::size_t way) const {
    return SpreadOf(Values(way, ChunkMicroseconds));
}

void RoundFigures::PrintSwitches(std::size_t way, double most) const {
    const Spread wakeups = SpreadOf(Values(way, MostWakeupsPerChunk));
    const Spread switches = SpreadOf(Values(way, SwitchesPerChunk));
    // Both spreads are needed because one line prints both, but only the wake-ups are judged
    // against the limit.
    if (wakeups.valid && switches.valid) {
        std::printf(
            "way %zu wake-ups a chunk of its most-woken process: median %.1f, rounds %.1f-%.1f (goal: "
            "at most %.0f: %s); context switches of all its processes: median %.1f, rounds %.1f-%.1f\n",
            way, wakeups.median, wakeups.lowest, wakeups.highest, most, Verdict(wakeups, most, true),
            switches.median, switches.lowest, switches.highest);
    }
}

} // namespace bench
