// Reading a device-independent bitmap into a pixel image, and scaling one.
#include "platform/gdi32/pixel_image.h"

#include <cstring>

namespace platform {
namespace {

constexpr uint32_t kInfoHeaderSize = 40;

uint32_t Word32(const BYTE* p) {
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint16_t Word16(const BYTE* p) {
    uint16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

size_t Stride(uint64_t width, uint32_t bits) {
    return static_cast<size_t>((width * bits + 31) / 32 * 4);
}

} // namespace

bool ReadDib(const BYTE* data, size_t size, bool withMask, PixelImage* image) {
    if (data == nullptr || image == nullptr || size < kInfoHeaderSize || Word32(data) != kInfoHeaderSize) {
        return false;
    }
    const auto width = static_cast<int32_t>(Word32(data + 4));
    auto height = static_cast<int32_t>(Word32(data + 8));
    const uint16_t bits = Word16(data + 14);
    const uint32_t compression = Word32(data + 16);
    if (withMask) {
        height /= 2;
    }
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || (bits != 24 && bits != 32) ||
        compression != 0) {
        return false;
    }
    const size_t colourStride = Stride(static_cast<uint64_t>(width), bits);
    const size_t maskStride = withMask ? Stride(static_cast<uint64_t>(width), 1) : 0;
    const size_t lines = static_cast<size_t>(height);
    if (size - kInfoHeaderSize < (colourStride + maskStride) * lines) {
        return false;
    }
    PixelImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<size_t>(width) * lines);
    if (withMask) {
        result.transparent.resize(result.pixels.size());
    }
    const BYTE* colours = data + kInfoHeaderSize;
    const BYTE* mask = colours + colourStride * lines;
    for (size_t y = 0; y < lines; ++y) {
        const size_t source = lines - 1 - y; // bottom up
        const BYTE* row = colours + source * colourStride;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const BYTE* p = row + x * (bits / 8);
            const uint32_t alpha = bits == 32 ? p[3] : 0xFFu;
            result.pixels[y * static_cast<size_t>(width) + x] = (alpha << 24) |
                                                                (static_cast<uint32_t>(p[2]) << 16) |
                                                                (static_cast<uint32_t>(p[1]) << 8) | p[0];
            if (withMask) {
                const BYTE* maskRow = mask + source * maskStride;
                result.transparent[y * static_cast<size_t>(width) + x] =
                    static_cast<uint8_t>((maskRow[x / 8] >> (7 - x % 8)) & 1);
            }
        }
    }
    *image = std::move(result);
    return true;
}

PixelImage ScaleImage(const PixelImage& image, LONG width, LONG height) {
    if (width == image.width && height == image.height) {
        return image;
    }
    PixelImage scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!image.transparent.empty()) {
        scaled.transparent.resize(scaled.pixels.size());
    }
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const LONG sx = x * image.width / width;
            const LONG sy = y * image.height / height;
            const size_t to = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            scaled.pixels[to] = image.At(sx, sy);
            if (!image.transparent.empty()) {
                scaled.transparent[to] = image.IsTransparent(sx, sy) ? 1 : 0;
            }
        }
    }
    return scaled;
}

} // namespace platform
