// What one way of reading a job measured: the image bytes it delivered, the time spent inside the
// reading calls only (set-up and checking timed apart), and where a run failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

struct RunFigures {
    std::string name;
    std::uint64_t bytes = 0;
    unsigned chunks = 0;
    unsigned sides = 0;
    // Inside the reading calls.
    double readSeconds = 0;
    // Inside the driver's metadata step, where the run could see it (negative: not measured).
    double metadataSeconds = -1;
    double setUpSeconds = 0;
    // Empty when every byte arrived and matched the pattern.
    std::string failure;

    double BytesPerSecond() const { return readSeconds > 0 ? static_cast<double>(bytes) / readSeconds : 0; }
};

// Adds the time the call takes to *seconds; the call's result.
template <class F> auto Timed(double* seconds, F&& call) {
    const Clock::time_point start = Clock::now();
    auto result = call();
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

} // namespace bench
