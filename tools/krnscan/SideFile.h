// Writes a scanned side as one image file named by its sheet and side ("sheet-001-front.png"):
// PNG or PNM for raw lines, the JPEG stream as the .jpg file it is; under a ".part" name until
// it is complete.
#pragma once

#include <string>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

// What a side's file name ends with while it is being written.
inline constexpr char kPartialSuffix[] = ".part";

// "sheet-001-back" and the like, without extension.
std::string SideFileStem(const ChunkMetadata& meta);

// The path written, or empty with a one-line reason.
std::string WriteSideFile(const ScannedSide& side, FileFormat format, const std::string& folder,
                          std::string* error);

} // namespace krnscan
