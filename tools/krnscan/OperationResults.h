// The Operation text that a Produce of the HAL hands back: a Result per chunk it delivered, in
// order, and after them the driver's Result when its Read failed. Read apart from the blocks, so
// that the reading of the service's text stands on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/krnscan/ChunkMetadata.h"
#include "tools/krnscan/ScannerDriver.h"

namespace krnscan {

struct OperationResults {
    // The chunks' metadata in order; nothing where a Result could not be read as a chunk's.
    std::vector<std::optional<ChunkMetadata>> metas;
    // The reason of the first Result that could not be read.
    std::string metaError;
    // When the Produce failed: the driver's answer, from the first Result that is no chunk's
    // (the walk ends there); nothing when that Result gives no failure of its own.
    std::optional<DriverAnswer> driverAnswer;
};

// bProduceFailed: the Produce that handed the text back failed. An empty text or one that is no
// document has no Results.
OperationResults ReadOperationResults(const std::u16string& operation, bool bProduceFailed);

} // namespace krnscan
