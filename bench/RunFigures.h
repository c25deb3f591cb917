// What one way of reading a job measured: the image bytes it delivered, the time spent inside the
// reading calls only (set-up and checking timed apart), and where a run failed.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

// How long a run waits for the scanner's lock, in milliseconds.
inline constexpr unsigned kLockTimeout = 2000;

struct RunFigures {
    std::string name;
    std::uint64_t bytes = 0;
    unsigned chunks = 0;
    unsigned sides = 0;
    // Inside the reading calls: real time, and the processor time of this process (all its
    // threads, so the simulator's too when it runs in this process), which the other work on a
    // shared machine disturbs far less.
    double readSeconds = 0;
    double readCpuSeconds = 0;
    // Inside the driver's metadata step, where the run could see it (negative: not measured).
    double metadataSeconds = -1;
    double metadataCpuSeconds = -1;
    // Over the whole job (ProcessCounters.h): the processor time of the other processes it runs
    // in, and the context switches of every thread of this process and of those (negative: not
    // measured).
    double otherCpuSeconds = 0;
    double switches = -1;
    // The voluntary switches of the one process of the way that slept and woke most often.
    double mostWakeups = -1;
    double setUpSeconds = 0;
    // Empty when every byte arrived and matched the pattern.
    std::string failure;

    double BytesPerSecond() const { return readSeconds > 0 ? static_cast<double>(bytes) / readSeconds : 0; }
    double BytesPerCpuSecond() const {
        return readCpuSeconds > 0 ? static_cast<double>(bytes) / readCpuSeconds : 0;
    }
    // The processor time of every process of the way: this one's inside the reads, the others'.
    double BytesPerAllCpuSecond() const {
        const double cpu = readCpuSeconds + otherCpuSeconds;
        return cpu > 0 ? static_cast<double>(bytes) / cpu : 0;
    }
    double SwitchesPerChunk() const { return switches >= 0 && chunks > 0 ? switches / chunks : -1; }
    double MostWakeupsPerChunk() const { return mostWakeups >= 0 && chunks > 0 ? mostWakeups / chunks : -1; }
};

inline double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Adds the real and the processor time the call takes to *seconds and *cpuSeconds; the call's
// result. The processor clock is a system call on some machines: it is read outside the real-time
// span so that the real time holds the call alone.
template <class F> auto Timed(double* seconds, double* cpuSeconds, F&& call) {
    const double cpuStart = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    auto result = call();
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    *cpuSeconds += ProcessCpuSeconds() - cpuStart;
    return result;
}

} // namespace bench
