// The figures of every round of the benchmark, way by way, and what is printed of them: each
// way's median and spread (lowest to highest round) of its rates and its context switches a
// chunk, and the fair pairs as the ratio of the two ways within each round (run side by side, so
// what else the machine ran touches both), with their medians and spread against their goals.
#pragma once

#include <string>
#include <vector>

#include "bench/RunFigures.h"

namespace bench {

struct Spread {
    double median = 0;
    double lowest = 0;
    double highest = 0;
    bool valid = false;
};

Spread SpreadOf(std::vector<double> values);

class RoundFigures {
public:
    explicit RoundFigures(std::size_t ways) : m_rounds(), m_ways(ways) {}

    void Add(std::vector<RunFigures> round) { m_rounds.push_back(std::move(round)); }
    // The way's first failure; empty when every round of it passed.
    std::string Failure(std::size_t way) const;

    void PrintWays() const;
    // numerator / denominator, the rate by real time, within each round; goal 0: none.
    void PrintPair(std::size_t numerator, std::size_t denominator, const char* what, double goal) const;
    // The share of the way's Read time spent on the chunks' metadata.
    void PrintMetadataShare(std::size_t way, double goal) const;
    // The wake-ups a chunk of the way's most-woken process against the most allowed, and the
    // context switches of all its processes beside them.
    void PrintSwitches(std::size_t way, double most) const;
    // The median of the way's microseconds a chunk; invalid when no round of it passed.
    Spread MicrosecondsPerChunk(std::size_t way) const;

private:
    std::vector<double> Values(std::size_t way, double (*value)(const RunFigures&)) const;

    std::vector<std::vector<RunFigures>> m_rounds;
    std::size_t m_ways;
};

} // namespace bench
