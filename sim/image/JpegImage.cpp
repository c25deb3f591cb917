// The JPEG parameters a window's bytes give, and the encoding through libjpeg, whose errors come
// back by longjmp.
#include "sim/image/JpegImage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace sim {
namespace {

constexpr int kDefaultQuality = 75;

struct ErrorTrap {
    // Must stay the first member: Escape gets only the pointer to the manager and casts it back to
    // the whole ErrorTrap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in Compress,
// which then returns false.
void Escape(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void Silence(j_common_ptr) {}

// No C++ object lives across the setjmp below: libjpeg's errors come back by longjmp.
bool Compress(const BYTE* pixels, const JpegParameters& p, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = Escape;
    trap.manager.output_message = Silence;
    // Set before jpeg_create_compress, since creation can fail too; info starts zeroed, so
    // destroying it is valid even then.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = p.width;
    info.image_height = p.lines;
    info.input_components = p.components;
    info.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the colour space and component count set above, and they overwrite
    // quality and sampling, so those two must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, p.quality, TRUE);
    if (p.components == 3) {
        // Component 0 is luminance. Its factors are relative to the 1 x 1 of the chroma
        // components: with 2 and 1, one chroma sample covers two pixels side by side.
        info.comp_info[0].h_samp_factor = p.hSampling;
        info.comp_info[0].v_samp_factor = p.vSampling;
        for (int c = 1; c < 3; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    // Rows are packed without padding. The product is widened first so that large images do not
    // overflow 32 bits, and libjpeg advances next_scanline itself.
    const std::size_t stride = static_cast<std::size_t>(p.width) * p.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

JpegParameters JpegParametersFor(BYTE compressionArg, BYTE byte46, int components) {
    JpegParameters parameters;
    parameters.components = components;
    // 0 gives 75, 1 to 100 are used as they are, and 101 to 255 become 100.
    parameters.quality = compressionArg == 0 ? kDefaultQuality : compressionArg > 100 ? 100 : compressionArg;
    // Only bits 4 and 5 count: 0x30 halves chroma across, 0x10 halves it both ways, while 0x00 and
    // 0x20 keep it whole.
    switch (byte46 & 0x30) {
    case 0x30:
        parameters.hSampling = 2;
        parameters.vSampling = 1;
        break;
    case 0x10:
        parameters.hSampling = 2;
        parameters.vSampling = 2;
        break;
    default:
        parameters.hSampling = 1;
        parameters.vSampling = 1;
        break;
    }
    return parameters;
}

MadeImage EncodeJpeg(const BYTE* pixels, const JpegParameters& parameters) {
    MadeImage image;
    if (parameters.width == 0 || parameters.lines == 0 || parameters.width > JPEG_MAX_DIMENSION ||
        parameters.lines > JPEG_MAX_DIMENSION) {
        return image;
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool done = Compress(pixels, parameters, &out, &size);
    image.bytes.reset(out);
    if (done) {
        image.size = size;
        image.pixelsPerLine = parameters.width;
        image.lines = parameters.lines;
    }
    return image;
}

} // namespace sim
