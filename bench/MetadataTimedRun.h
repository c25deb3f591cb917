// The driver core's Read in this process, on a scanner object of its own whose metadata step is
// timed, each chunk's metadata then taken through the service's and the client's steps
// (MetadataSteps.h), timed too: the share of a chunk's time that its metadata costs, every step
// counted.
#pragma once

#include <string>

#include "bench/RunFigures.h"
#include "tools/krnscan/ScanOptions.h"

namespace bench {

// path: where the scanner, its sheets loaded and its power event set, is attached.
// firstResult, when given, receives the first chunk's Result text.
void ReadWithMetadataTimed(const std::u16string& path, const krnscan::ScanOptions& options,
                           RunFigures* figures, std::u16string* firstResult = nullptr);

} // namespace bench
