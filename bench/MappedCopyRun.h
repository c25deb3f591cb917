// The limit of any transfer into shared memory: the job's bytes (its sides as the pattern draws
// them for the job's windows) copied chunk by chunk into a mapped view of a shared section.
#pragma once

#include <vector>

#include "bench/RunFigures.h"
#include "sim/device/HostRecords.h"

namespace bench {

void CopyIntoMappedView(unsigned sheets, const std::vector<sim::ReceivedWindow>& windows,
                        RunFigures* figures);

} // namespace bench
