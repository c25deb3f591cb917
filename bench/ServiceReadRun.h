// IKRNHAL Read across processes: this process is the client, the HAL service reads the job from
// the simulator program into raster blocks of this process's, sheet by sheet (session level 3).
#pragma once

#include "bench/RunFigures.h"
#include "bench/ServedHal.h"
#include "tools/krnscan/ScanOptions.h"

namespace bench {

void ReadThroughService(ServedHal& hal, const krnscan::ScanOptions& options, RunFigures* figures);

} // namespace bench
