// How soon a client that dies holding the scanner's lock lets another client have it: a client
// process locks (and stays idle, or reads a job), is killed, and this process asks for the lock
// until it gets it. The times are real milliseconds from the kill to the successful lock.
#pragma once

#include <string>
#include <vector>

#include "bench/ServedHal.h"

namespace bench {

struct ReleaseFigures {
    std::vector<double> idleMs;
    std::vector<double> scanMs;
    std::string failure;
};

void MeasureLockRelease(ServedHal& hal, unsigned rounds, ReleaseFigures* figures);

// The median and the largest of the times; 0 for none.
double Median(std::vector<double> times);
double Worst(const std::vector<double>& times);

} // namespace bench
