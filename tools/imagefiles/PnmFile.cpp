// PNM: PBM for line art (1 is black), PGM for grey, PPM for colour (red first), binary forms.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/imagefiles/FileCloser.h"
#include "tools/imagefiles/ImageCheck.h"
#include "tools/imagefiles/ImageFiles.h"

namespace imagefiles {
namespace {

const char* MagicOf(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Mono1:
        return "P4";
    case PixelLayout::Gray8:
        return "P5";
    case PixelLayout::Rgb24:
    case PixelLayout::Bgr24:
        break;
    }
    return "P6";
}

// What one write hands the system: whole lines converted into a batch, or the raster as it is
// in pieces. 4 KB writes through stdio's buffer took 1.6 ms a MB of processor time, 256 KB
// writes 0.4 ms; larger ones cost more, not less, in a scan: krnscan took 1.1 ms a MB with
// 256 KB writes, 1.8 ms with 1 MB and more still with one write of the whole side (its profile
// then shows the system moving pages to make large runs of free memory for the page cache).
constexpr std::size_t kBatchBytes = 256 * 1024;

// Whether the scanner's lines are already the format's: they then go to the file as they are.
bool LinesFit(const RasterImage& image) {
    switch (image.layout) {
    case PixelLayout::Mono1:
        return image.whiteIsZero;
    case PixelLayout::Gray8:
        return !image.whiteIsZero;
    case PixelLayout::Rgb24:
        return true;
    case PixelLayout::Bgr24:
        break;
    }
    return false;
}

// The line as the format wants it: PBM has 1 for black, PGM 0 for black, PPM red first.
void ConvertLine(const RasterImage& image, const unsigned char* in, unsigned char* out, std::size_t size) {
    switch (image.layout) {
    case PixelLayout::Mono1:
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = image.whiteIsZero ? in[i] : static_cast<unsigned char>(~in[i]);
        }
        return;
    case PixelLayout::Gray8:
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = image.whiteIsZero ? static_cast<unsigned char>(0xFF - in[i]) : in[i];
        }
        return;
    case PixelLayout::Rgb24:
        std::copy(in, in + size, out);
        return;
    case PixelLayout::Bgr24:
        for (std::size_t i = 0; i + 2 < size; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
        return;
    }
}

} // namespace

const char* PnmExtension(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Mono1:
        return "pbm";
    case PixelLayout::Gray8:
        return "pgm";
    case PixelLayout::Rgb24:
    case PixelLayout::Bgr24:
        break;
    }
    return "ppm";
}

bool WritePnm(const std::string& path, const RasterImage& image, std::string* error) {
    if (!CheckImage(image, error)) {
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool written =
        std::fprintf(file.get(), "%s\n%u %u\n", MagicOf(image.layout), image.width, image.height) > 0;
    if (image.layout != PixelLayout::Mono1) {
        written = written && std::fprintf(file.get(), "255\n") > 0;
    }
    const std::size_t size = MinimumBytesPerLine(image.layout, image.width);
    if (written && LinesFit(image) && image.bytesPerLine == size) {
        // The raster as it is, a batch's size a call: stdio hands a request this large to the
        // system at once, without a copy into its buffer.
        const std::size_t total = size * image.height;
        for (std::size_t done = 0; written && done < total;) {
            const std::size_t bytes = std::min(kBatchBytes, total - done);
            written = std::fwrite(image.data + done, 1, bytes, file.get()) == bytes;
            done += bytes;
        }
    } else if (written) {
        // Whole lines converted into a large batch, the batch written in one call.
        const std::size_t batchLines = std::max<std::size_t>(1, kBatchBytes / size);
        std::vector<unsigned char> batch(std::min<std::size_t>(batchLines, image.height) * size);
        for (unsigned y = 0; written && y < image.height;) {
            const unsigned lines = static_cast<unsigned>(std::min<std::size_t>(batchLines, image.height - y));
            for (unsigned i = 0; i < lines; ++i) {
                const unsigned char* in = image.data + static_cast<std::size_t>(y + i) * image.bytesPerLine;
                ConvertLine(image, in, batch.data() + i * size, size);
            }
            const std::size_t bytes = static_cast<std::size_t>(lines) * size;
            written = std::fwrite(batch.data(), 1, bytes, file.get()) == bytes;
            y += lines;
        }
    }
    int writeError = errno;
    if (std::fclose(file.release()) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        *error = "cannot write " + path + ": " + std::strerror(writeError != 0 ? writeError : EIO);
        std::remove(path.c_str());
    }
    return written;
}

} // namespace imagefiles
