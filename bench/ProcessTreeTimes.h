// The processor time of a program and of every process that descends from it, however far and
// whoever reaps it: this process becomes the subreaper of its descendants (PR_SET_CHILD_SUBREAPER),
// so that a daemon that leaves its parent (the platform server) comes back to it, and follows the
// tree through /proc while it runs. A process reaped here is read as it ends (its zombie's own
// time, and its reaped children's time in full from wait4); one reaped by its own parent (the
// service by the server, the simulator by krnscan) is split from its parent's children's time by
// its last reading, which is at most one sampling period old.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct ProcessTime {
    std::string name; // the kernel's name of the program (at most 15 characters)
    pid_t parent = 0;
    double ownSeconds = 0;      // user and system, all its threads
    double childrenSeconds = 0; // of the children it reaped itself
};

struct TreeRun {
    int exitStatus = -1; // the program's wait status
    double wallSeconds = 0;
    std::map<pid_t, ProcessTime> processes;
    std::string failure;

    // The time of the processes whose name starts with the prefix, with the children each reaped.
    double SecondsOf(const std::string& prefix) const;
    // Every process's own time.
    double TotalSeconds() const;
};

// Makes this process the subreaper of its descendants; false when the kernel refuses.
bool BecomeSubreaper();

// Runs the program (argv[0] a path) on the given processors, its output into outputPath, until it
// and every descendant have ended; those still there at the limit are killed and it is a failure.
TreeRun RunProcessTree(const std::vector<std::string>& argv, const cpu_set_t& cpus,
                       const std::string& outputPath, std::chrono::seconds limit);

} // namespace bench
