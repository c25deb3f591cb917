// Writes a scanned side as one image file named by its sheet and side ("sheet-001-front.png"):
// PNG or PNM for raw lines, the JPEG stream as the .jpg file it is.
#pragma once

#include <string>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

// "sheet-001-back" and the like, without extension.
std::string SideFileStem(const ChunkMetadata& meta);

// The path written, or empty with a one-line reason.
std::string WriteSideFile(const ScannedSide& side, FileFormat format, const std::string& folder,
                          std::string* error);

} // namespace krnscan
