// The bytes a line of each pixel layout needs at the least.
#include "tools/imagefiles/RasterImage.h"

namespace imagefiles {

std::size_t MinimumBytesPerLine(PixelLayout layout, unsigned width) {
    switch (layout) {
    case PixelLayout::Mono1:
        return (static_cast<std::size_t>(width) + 7) / 8;
    case PixelLayout::Gray8:
        return width;
    case PixelLayout::Rgb24:
    case PixelLayout::Bgr24:
        return static_cast<std::size_t>(width) * 3;
    }
    return 0;
}

} // namespace imagefiles
