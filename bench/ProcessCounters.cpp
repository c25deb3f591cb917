// ReadProcessCounters: each task's run time (schedstat) and context switches (status) added up; CounterSpan:
// the counts of this process and the others before and after a job.
#include "bench/ProcessCounters.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {
namespace {

// The first number of a task's schedstat: the nanoseconds it has run.
bool TaskRunNanoseconds(const std::string& task, std::uint64_t* nanoseconds) {
    FILE* file = std::fopen((task + "/schedstat").c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    unsigned long long value = 0;
    const bool read = std::fscanf(file, "%llu", &value) == 1;
    std::fclose(file);
    *nanoseconds = value;
    return read;
}

// Adds a task's voluntary and involuntary context switches.
void AddTaskSwitches(const std::string& task, ProcessCounters* counters) {
    FILE* file = std::fopen((task + "/status").c_str(), "r");
    if (file == nullptr) {
        return;
    }
    char line[256];
    for (int lines = 0; lines < 200 && std::fgets(line, sizeof line, file) != nullptr; ++lines) {
        unsigned long long value = 0;
        if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &value) == 1) {
            counters->switches += value;
            counters->wakeups += value;
        } else if (std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &value) == 1) {
            counters->switches += value;
        }
    }
    std::fclose(file);
}

} // namespace

ProcessCounters ReadProcessCounters(pid_t pid) {
    ProcessCounters counters;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) {
        return counters;
    }
    std::uint64_t nanoseconds = 0;
    // A process of the stack has a few dozen threads at most.
    for (int entries = 0; entries < 10000; ++entries) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string task = tasks + "/" + entry->d_name;
        std::uint64_t taskNanoseconds = 0;
        if (TaskRunNanoseconds(task, &taskNanoseconds)) {
            nanoseconds += taskNanoseconds;
            AddTaskSwitches(task, &counters);
            counters.valid = true;
        }
    }
    ::closedir(dir);
    counters.cpuSeconds = static_cast<double>(nanoseconds) * 1e-9;
    return counters;
}

CounterSpan::CounterSpan(std::vector<pid_t> others) : m_others(std::move(others)) {}

void CounterSpan::Start() {
    m_start.clear();
    m_start.push_back(ReadProcessCounters(::getpid()));
    for (pid_t pid : m_others) {
        m_start.push_back(ReadProcessCounters(pid));
    }
}

void CounterSpan::Stop(double* otherCpuSeconds, double* switches, double* mostWakeups) const {
    double cpu = 0;
    std::uint64_t total = 0;
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < m_start.size(); ++i) {
        const ProcessCounters now = ReadProcessCounters(i == 0 ? ::getpid() : m_others[i - 1]);
        if (!now.valid || !m_start[i].valid) {
            continue;
        }
        if (i > 0) {
            cpu += now.cpuSeconds - m_start[i].cpuSeconds;
        }
        // Threads that ended meanwhile take their counts with them: never below zero.
        total += now.switches > m_start[i].switches ? now.switches - m_start[i].switches : 0;
        most = std::max(most, now.wakeups > m_start[i].wakeups ? now.wakeups - m_start[i].wakeups : 0);
    }
    *otherCpuSeconds = cpu;
    *switches = static_cast<double>(total);
    *mostWakeups = static_cast<double>(most);
}

} // namespace bench
