// Writing scanned sides as image files: PNG through libpng, PNM (PBM, PGM, PPM) by hand since the
// format is a header and the raw lines.
#pragma once

#include <string>

#include "tools/imagefiles/RasterImage.h"

namespace imagefiles {

// Each answers false with a one-line reason in *error when the image is inconsistent or the file
// cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, const RasterImage& image, std::string* error);
bool WritePnm(const std::string& path, const RasterImage& image, std::string* error);

// The file name extension WritePnm's format takes for the layout: "pbm", "pgm" or "ppm".
const char* PnmExtension(PixelLayout layout);

} // namespace imagefiles
