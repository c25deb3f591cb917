// The HAL's Read across processes as the scan program makes it: the in-process HAL that the
// scanner's driver key names, opened in this process on the installed HAL service, configured
// through its pipeline-module face and read page by page into raster blocks of the raster memory
// manager; the service reads the job from the simulator program. The chunks are handed on from
// their blocks, as krnscan's HAL way hands them on.
#pragma once

#include "bench/RunFigures.h"
#include "bench/ServedHal.h"
#include "tools/krnscan/ScanOptions.h"

namespace bench {

void ReadThroughInprocHal(ServedHal& hal, const krnscan::ScanOptions& options, RunFigures* figures);

} // namespace bench
