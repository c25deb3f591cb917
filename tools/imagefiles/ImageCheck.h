// The consistency test both writers run before they create a file.
#pragma once

#include <string>

#include "tools/imagefiles/RasterImage.h"

namespace imagefiles {

bool CheckImage(const RasterImage& image, std::string* error);

} // namespace imagefiles
