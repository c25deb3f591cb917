// MakeGeneratedImage: the pattern fitted to the window and cut to the page and to the device's
// memory, encoded as JPEG when the window asks for it.
#include "sim/image/GeneratedImage.h"

#include <algorithm>
#include <cstdlib>

#include "sim/image/JpegImage.h"

namespace sim {
namespace {

// What the device's memory holds of one side; a window beyond it is cut, as the scanner's own
// length limit would cut the page.
constexpr DWORD kMaxPixelsPerLine = 65535;
constexpr ULONGLONG kMaxImageBytes = 512ull * 1024 * 1024;

} // namespace

PatternSpec GeneratedSpec(const ReceivedWindow& window, unsigned sheet, bool back, bool blank,
                          DWORD pageLength) {
    PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.blank = blank;
    spec.pixelsPerLine = std::min(window.ImagePixelsPerLine(), kMaxPixelsPerLine / 8 * 8);
    spec.bitsPerPixel = window.bitsPerPixel;
    spec.composition = window.composition;
    spec.xRes = window.xRes;
    spec.yRes = window.yRes;
    spec.left = window.LeftPixels();
    spec.top = window.TopLines();
    spec.lines = window.Lines();
    if (pageLength != 0) {
        const DWORD pageLines = static_cast<DWORD>(static_cast<ULONGLONG>(pageLength) * window.yRes / 1200);
        spec.lines = std::min(spec.lines, pageLines - std::min(pageLines, spec.top));
    }
    const DWORD bytesPerLine = PatternBytesPerLine(spec);
    if (bytesPerLine != 0) {
        spec.lines = static_cast<DWORD>(std::min<ULONGLONG>(spec.lines, kMaxImageBytes / bytesPerLine));
    }
    return spec;
}

MadeImage MakeGeneratedImage(const ReceivedWindow& window, unsigned sheet, bool back, bool blank,
                             DWORD pageLength) {
    const PatternSpec spec = GeneratedSpec(window, sheet, back, blank, pageLength);
    MadeImage image;
    image.size = PatternBytes(spec);
    image.pixelsPerLine = spec.pixelsPerLine;
    image.lines = spec.lines;
    if (image.size == 0) {
        return image;
    }
    image.bytes.reset(static_cast<BYTE*>(std::malloc(image.size)));
    if (!image.bytes) {
        return MadeImage{}; // out of memory: the side comes out blank
    }
    RenderPattern(spec, image.bytes.get());
    if (!window.Jpeg()) {
        return image;
    }
    const int components = spec.bitsPerPixel == 8 ? 1 : 3;
    JpegParameters parameters = JpegParametersFor(window.compressionArg, window.byte46, components);
    parameters.width = spec.pixelsPerLine;
    parameters.lines = spec.lines;
    return EncodeJpeg(image.Data(), parameters);
}

} // namespace sim
