// The pixels behind a bitmap, an icon or an image of an image list: no device context and no
// drawing, only the geometry and the colours, so that callers and tests can see what was loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/winapi/types.h"

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

namespace platform {

struct PixelImage {
    LONG width = 0;
    LONG height = 0;
    // 0xAARRGGBB, top line first.
    std::vector<uint32_t> pixels;
    // One byte a pixel, 1 where the mask makes it transparent; empty when nothing is.
    std::vector<uint8_t> transparent;

    uint32_t At(LONG x, LONG y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    bool IsTransparent(LONG x, LONG y) const {
        return !transparent.empty() &&
               transparent[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0;
    }
};

// A device-independent bitmap as resources hold it (BITMAPINFOHEADER, then the lines bottom up;
// 24 or 32 bits a pixel, uncompressed). An icon image doubles the header's height and follows its
// colour lines with a 1-bit AND mask; withMask reads that mask into `transparent`. False for
// anything else or a size that does not hold what the header announces.
bool ReadDib(const BYTE* data, size_t size, bool withMask, PixelImage* image);

// The image resampled to width × height by the nearest pixel.
PixelImage ScaleImage(const PixelImage& image, LONG width, LONG height);

} // namespace platform
