// One scanned side as the tools write it: the raster lines as the scanner delivered them and what
// they mean, so a writer needs no knowledge of the scanner.
#pragma once

#include <cstddef>

namespace imagefiles {

enum class PixelLayout {
    Mono1, // one bit a pixel, the leftmost pixel in the high bit
    Gray8,
    Rgb24,
    Bgr24,
};

struct RasterImage {
    unsigned width = 0;
    unsigned height = 0;
    PixelLayout layout = PixelLayout::Gray8;
    // May exceed what the width needs (padded lines); never less.
    std::size_t bytesPerLine = 0;
    // For Mono1 and Gray8: 0 is white rather than black.
    bool whiteIsZero = false;
    // height * bytesPerLine bytes.
    const unsigned char* data = nullptr;
};

// The bytes one line of the layout needs at the width.
std::size_t MinimumBytesPerLine(PixelLayout layout, unsigned width);

} // namespace imagefiles
