// PNG through libpng's classic interface: its simplified one has no 1-bit form, and scanned line art
// is 1 bit a pixel.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/imagefiles/FileCloser.h"
#include "tools/imagefiles/ImageCheck.h"
#include "tools/imagefiles/ImageFiles.h"

namespace imagefiles {
namespace {

struct PngErrorText {
    std::string text;
};

void OnPngError(png_structp png, png_const_charp message) {
    static_cast<PngErrorText*>(png_get_error_ptr(png))->text = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The compressed bytes libpng collects before it writes them as one IDAT chunk.
constexpr std::size_t kCompressedChunkBytes = 256 * 1024;
constexpr std::size_t kFileBufferBytes = 256 * 1024;

int ColourType(PixelLayout layout) {
    return layout == PixelLayout::Rgb24 || layout == PixelLayout::Bgr24 ? PNG_COLOR_TYPE_RGB
                                                                        : PNG_COLOR_TYPE_GRAY;
}

// Kept apart from WritePng so that nothing with a destructor lives in the frame that longjmp
// leaves.
bool WriteRows(std::FILE* file, const RasterImage& image, PngErrorText* errorText) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errorText, OnPngError, OnPngWarning);
    if (png == nullptr) {
        errorText->text = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (errorText->text.empty()) {
            errorText->text = "libpng could not start";
        }
        return false;
    }
    png_init_io(png, file);
    // Scanned pages are large; the fastest deflate level keeps writing far below scanning time.
    png_set_compression_level(png, 1);
    // libpng would try every filter on every line and keep the best guess, which costs more than
    // the deflate itself. "Up" alone keeps photos, pages of text and forms within a few percent of
    // that size in half to three quarters of its time; "none" is faster still but a third larger on
    // photos. Lines of 1 bit a pixel go unfiltered, as libpng's own choice for them is.
    const int bitDepth = image.layout == PixelLayout::Mono1 ? 1 : 8;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, bitDepth == 8 ? PNG_FILTER_UP : PNG_FILTER_NONE);
    // Fewer, larger IDAT chunks: less framing and fewer trips through the file's buffer.
    png_set_compression_buffer_size(png, kCompressedChunkBytes);
    png_set_IHDR(png, info, image.width, image.height, bitDepth, ColourType(image.layout), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (image.layout == PixelLayout::Bgr24) {
        png_set_bgr(png);
    }
    // libpng turns over every byte of a grey line, of any depth, in its own copy of the line: the
    // scanner's lines go in as they are.
    if ((image.layout == PixelLayout::Mono1 || image.layout == PixelLayout::Gray8) && image.whiteIsZero) {
        png_set_invert_mono(png);
    }
    for (unsigned line = 0; line < image.height; ++line) {
        png_write_row(png, image.data + static_cast<std::size_t>(line) * image.bytesPerLine);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const RasterImage& image, std::string* error) {
    if (!CheckImage(image, error)) {
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The file's buffer as large as a compressed chunk: a side goes out in writes of 256 KB, the
    // size PNM files are written in (PnmFile.cpp says why no larger).
    std::setvbuf(file.get(), nullptr, _IOFBF, kFileBufferBytes);
    PngErrorText errorText;
    errno = 0;
    bool written = WriteRows(file.get(), image, &errorText);
    // libpng's own text says only "Write Error": the system's reason is the one to tell.
    int writeError = errno;
    if (std::fclose(file.release()) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        const std::string reason = writeError != 0 ? std::strerror(writeError) : errorText.text;
        *error = "cannot write " + path + (reason.empty() ? "" : ": " + reason);
        std::remove(path.c_str());
    }
    return written;
}

} // namespace imagefiles
