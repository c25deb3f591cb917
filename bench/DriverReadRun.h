// A job read through the driver's Read as the scan program reads it (krnscan::ReadSides): each
// side checked against the pattern once complete. Only the Read calls are timed.
#pragma once

#include <sys/types.h>

#include <vector>

#include "bench/RunFigures.h"
#include "tools/krnscan/SideReader.h"

namespace bench {

// others: the processes besides this one that the way runs in, whose processor time and context
// switches over the job are counted with this process's switches.
void ReadJob(const krnscan::ChunkReader& read, RunFigures* figures, const std::vector<pid_t>& others = {});

} // namespace bench
