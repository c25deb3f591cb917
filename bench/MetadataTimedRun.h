// The driver core's Read in this process, on a scanner object of its own whose metadata step is
// timed: the share of Read's time that a chunk's metadata costs.
#pragma once

#include <string>

#include "bench/RunFigures.h"
#include "tools/krnscan/ScanOptions.h"

namespace bench {

// path: where the scanner, its sheets loaded and its power event set, is attached.
void ReadWithMetadataTimed(const std::u16string& path, const krnscan::ScanOptions& options,
                           RunFigures* figures);

} // namespace bench
