// PNG written as its chunks around one zlib stream that libdeflate makes of the whole side: the
// lines filtered into one buffer, compressed in one call (libdeflate has no streaming form), and
// the stream cut into IDAT chunks.
#include <libdeflate.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "tools/imagefiles/FileCloser.h"
#include "tools/imagefiles/ImageCheck.h"
#include "tools/imagefiles/ImageFiles.h"

namespace imagefiles {
namespace {

// The compressed bytes of one IDAT chunk, and the file's buffer: a side goes out in writes of
// 256 KB, the size PNM files are written in (PnmFile.cpp says why no larger).
constexpr std::size_t kCompressedChunkBytes = 256 * 1024;
constexpr std::size_t kFileBufferBytes = 256 * 1024;
// Level 2: on photos, forms and pages of text it takes a seventh to a quarter less time than
// zlib's fastest level, in files no more than 4 % larger (most are smaller); level 1 is faster
// still on photos but makes forms 15 % larger.
constexpr int kDeflateLevel = 2;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kColourGrey = 0;
constexpr unsigned char kColourRgb = 2;
constexpr unsigned char kFilterNone = 0;
constexpr unsigned char kFilterUp = 2;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// What one writing thread keeps from side to side: the compressor and two buffers about a side's
// size, so that the next side of the same size pays for no allocation and no fresh pages.
struct WriterBuffers {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    std::vector<unsigned char> filtered;
    std::vector<unsigned char> compressed;
};

WriterBuffers& ThreadBuffers() {
    thread_local WriterBuffers buffers;
    return buffers;
}

void PutBigEndian(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

bool WriteChunk(std::FILE* file, const char (&type)[5], const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    // A null buffer would start the sum again, as zlib's does.
    if (size != 0) {
        crc = libdeflate_crc32(crc, data, size);
    }
    unsigned char tail[4];
    PutBigEndian(tail, crc);
    return std::fwrite(head, 1, sizeof head, file) == sizeof head &&
           (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
}

// out := row - above, byte by byte modulo 256, eight bytes at a time: each byte's difference
// without the borrow of the byte below it.
void Difference(unsigned char* out, const unsigned char* row, const unsigned char* above, std::size_t size) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, row + i, 8);
        std::memcpy(&b, above + i, 8);
        const std::uint64_t difference = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
        std::memcpy(out + i, &difference, 8);
    }
    for (; i < size; ++i) {
        out[i] = static_cast<unsigned char>(row[i] - above[i]);
    }
}

// Each line as PNG has it, behind its filter byte: red first, 0 black. Lines of 8 bits a sample
// take the Up filter (the difference from the line above, which keeps photos, pages of text and
// forms within a few percent of the best filter's size for a fraction of trying every filter on
// every line); lines of 1 bit a pixel go unfiltered.
void FilterLines(const RasterImage& image, std::size_t rowBytes, unsigned char* out) {
    const bool bMono = image.layout == PixelLayout::Mono1;
    const bool bInvert = image.whiteIsZero && (bMono || image.layout == PixelLayout::Gray8);
    const bool bBgr = image.layout == PixelLayout::Bgr24;
    // A single line has nothing above it.
    const bool bUp = !bMono && image.height > 1;
    for (unsigned line = 0; line < image.height; ++line) {
        const unsigned char* row = image.data + static_cast<std::size_t>(line) * image.bytesPerLine;
        const unsigned char* above = line == 0 ? nullptr : row - image.bytesPerLine;
        *out++ = bUp ? kFilterUp : kFilterNone;
        if (!bUp) {
            for (std::size_t i = 0; i < rowBytes; ++i) {
                out[i] = bInvert ? static_cast<unsigned char>(~row[i]) : row[i];
            }
        } else if (bBgr) {
            for (std::size_t i = 0; i + 2 < rowBytes; i += 3) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const unsigned char value = row[i + 2 - c];
                    out[i + c] =
                        static_cast<unsigned char>(value - (above != nullptr ? above[i + 2 - c] : 0));
                }
            }
        } else if (bInvert) {
            // (255 - value) - (255 - above): the turned-over line's difference.
            for (std::size_t i = 0; i < rowBytes; ++i) {
                out[i] = static_cast<unsigned char>((above != nullptr ? above[i] : 0xFF) - row[i]);
            }
        } else if (above == nullptr) {
            std::memcpy(out, row, rowBytes);
        } else {
            Difference(out, row, above, rowBytes);
        }
        out += rowBytes;
    }
}

// The zlib stream of the filtered lines in buffers.compressed; its size, or 0 on failure with the
// reason in *error.
std::size_t Compress(const RasterImage& image, WriterBuffers& buffers, std::string* error) {
    const std::size_t rowBytes = MinimumBytesPerLine(image.layout, image.width);
    const std::size_t filteredBytes = static_cast<std::size_t>(image.height) * (rowBytes + 1);
    if (!buffers.compressor) {
        buffers.compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
        if (!buffers.compressor) {
            *error = "the compressor could not start";
            return 0;
        }
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(buffers.compressor.get(), filteredBytes);
    try {
        buffers.filtered.resize(filteredBytes);
        buffers.compressed.resize(bound);
    } catch (const std::bad_alloc&) {
        *error = "no memory for the compressed image";
        return 0;
    }
    FilterLines(image, rowBytes, buffers.filtered.data());
    const std::size_t size = libdeflate_zlib_compress(buffers.compressor.get(), buffers.filtered.data(),
                                                      filteredBytes, buffers.compressed.data(), bound);
    if (size == 0) {
        *error = "the image could not be compressed";
    }
    return size;
}

bool WriteChunks(std::FILE* file, const RasterImage& image, const unsigned char* stream, std::size_t size) {
    const bool bRgb = image.layout == PixelLayout::Rgb24 || image.layout == PixelLayout::Bgr24;
    unsigned char header[13];
    PutBigEndian(header, image.width);
    PutBigEndian(header + 4, image.height);
    header[8] = image.layout == PixelLayout::Mono1 ? 1 : 8;
    header[9] = bRgb ? kColourRgb : kColourGrey;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, a filter byte a line
    header[12] = 0; // not interlaced
    if (std::fwrite(kSignature, 1, sizeof kSignature, file) != sizeof kSignature ||
        !WriteChunk(file, "IHDR", header, sizeof header)) {
        return false;
    }
    for (std::size_t at = 0; at < size; at += kCompressedChunkBytes) {
        const std::size_t piece = size - at < kCompressedChunkBytes ? size - at : kCompressedChunkBytes;
        if (!WriteChunk(file, "IDAT", stream + at, piece)) {
            return false;
        }
    }
    return WriteChunk(file, "IEND", nullptr, 0);
}

} // namespace

bool WritePng(const std::string& path, const RasterImage& image, std::string* error) {
    if (!CheckImage(image, error)) {
        return false;
    }
    WriterBuffers& buffers = ThreadBuffers();
    const std::size_t size = Compress(image, buffers, error);
    if (size == 0) {
        *error = "cannot write " + path + ": " + *error;
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(file.get(), nullptr, _IOFBF, kFileBufferBytes);
    errno = 0;
    bool written = WriteChunks(file.get(), image, buffers.compressed.data(), size);
    int writeError = errno;
    if (std::fclose(file.release()) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        *error =
            "cannot write " + path + (writeError != 0 ? std::string(": ") + std::strerror(writeError) : "");
        std::remove(path.c_str());
    }
    return written;
}

} // namespace imagefiles
