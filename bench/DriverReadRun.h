// A job read through the driver's Read as the scan program reads it (krnscan::ReadSides): each
// side checked against the pattern once complete. Only the Read calls are timed.
#pragma once

#include "bench/RunFigures.h"
#include "tools/krnscan/SideReader.h"

namespace bench {

void ReadJob(const krnscan::ChunkReader& read, RunFigures* figures);

} // namespace bench
