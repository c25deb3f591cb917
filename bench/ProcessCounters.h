// What the kernel counts for a process: the processor time and the context switches of all its
// threads, from /proc. Read before and after a job, they give the processor time of processes
// other than this one (the simulator's, the service's) and how often any of the job's threads went
// to sleep and was woken.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace bench {

struct ProcessCounters {
    double cpuSeconds = 0;
    // Voluntary and involuntary context switches of every thread the process has now.
    std::uint64_t switches = 0;
    // The voluntary ones alone: how often a thread of the process went to sleep to be woken.
    std::uint64_t wakeups = 0;
    bool valid = false;
};

// Invalid when the process is not there (or /proc cannot be read).
ProcessCounters ReadProcessCounters(pid_t pid);

// The counters of a set of processes, added up, between Start and Stop.
class CounterSpan {
public:
    // Always this process; others may be empty or hold pids that turn out invalid (left out).
    explicit CounterSpan(std::vector<pid_t> others);
    void Start();
    // The processor time of the others, the switches of all of them with this process's, and the
    // wake-ups of the one process woken most often.
    void Stop(double* otherCpuSeconds, double* switches, double* mostWakeups) const;

private:
    std::vector<pid_t> m_others;
    std::vector<ProcessCounters> m_start;
};

} // namespace bench
