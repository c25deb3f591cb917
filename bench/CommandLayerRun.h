// The raw rate of the command layer: a job's image data read with CEngineInterface alone (buffer
// status, page image information, READ(10) image data in chunks of whole lines up to the driver's
// limit) from a simulated scanner, with the windows the driver set for the same job. Only the
// commands of the job are timed; each side is checked against the pattern once read.
#pragma once

#include <string>
#include <vector>

#include "bench/RunFigures.h"
#include "sim/device/HostRecords.h"

namespace bench {

// path: where the scanner, its sheets loaded, is attached. windows: the main windows to set.
void ReadWithCommandLayer(const std::u16string& path, const std::vector<sim::ReceivedWindow>& windows,
                          RunFigures* figures);

} // namespace bench
