// The pixels every writer puts in its files, held against those the writers of an earlier release
// wrote from the same fixed image: a faster way of writing must not change a single pixel. PNG
// files are compared by their decoded lines (the compressed bytes may differ), PNM files byte for
// byte.
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/platform/ScratchFolder.h"
#include "tools/imagefiles/ImageFiles.h"

namespace {

using imagefiles::PixelLayout;
using imagefiles::RasterImage;

std::uint64_t Fnv1a(const unsigned char* data, std::size_t size,
                    std::uint64_t hash = 14695981039346656037ull) {
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 1099511628211ull;
    }
    return hash;
}

// A side with the features of a scan: smooth shading, hard edges and noise, in lines that may be
// padded (the padding is not the image's and must not reach a file).
std::vector<unsigned char> SideBytes(const RasterImage& image) {
    std::vector<unsigned char> bytes(image.bytesPerLine * image.height);
    std::uint32_t noise = 12345;
    for (unsigned y = 0; y < image.height; ++y) {
        for (std::size_t i = 0; i < image.bytesPerLine; ++i) {
            noise = noise * 1103515245u + 12345u;
            const bool edge = ((i / 24) + (y / 9)) % 5 == 0;
            const unsigned smooth = (i * 3 + y * 5) & 0xFF;
            bytes[y * image.bytesPerLine + i] =
                static_cast<unsigned char>(edge ? 0xFF - smooth / 4 : smooth ^ ((noise >> 16) & 0x0F));
        }
    }
    return bytes;
}

// The file's lines as libpng hands them out untransformed, with the header's shape.
std::uint64_t DecodedPngHash(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::uint64_t hash = 0;
    std::vector<unsigned char> row;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        const std::uint32_t shape[] = {png_get_image_width(png, info), png_get_image_height(png, info),
                                       png_get_bit_depth(png, info), png_get_color_type(png, info)};
        hash = Fnv1a(reinterpret_cast<const unsigned char*>(shape), sizeof(shape));
        row.resize(png_get_rowbytes(png, info));
        for (std::uint32_t y = 0; y < shape[1]; ++y) {
            png_read_row(png, row.data(), nullptr);
            hash = Fnv1a(row.data(), row.size(), hash);
        }
        png_read_end(png, nullptr);
    } else {
        hash = 0;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return hash;
}

std::uint64_t FileHash(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    return Fnv1a(bytes.data(), bytes.size());
}

struct Reference {
    const char* name;
    PixelLayout layout;
    bool whiteIsZero;
    unsigned padding;
    std::uint64_t png;
    std::uint64_t pnm;
};

// Made with the writers before their rows went out without a copy of their own.
const Reference kReferences[] = {
    {"Mono", PixelLayout::Mono1, false, 0, 0xddcf9c40c8dffb4aull, 0xbb9b1d82fe79cf11ull},
    {"MonoWhiteIsZero", PixelLayout::Mono1, true, 0, 0xb61ea89e117add9cull, 0x44309326acf67b1eull},
    {"MonoPadded", PixelLayout::Mono1, true, 3, 0x80d8986c3e1b26acull, 0xecfbe45e5aeaaf89ull},
    {"Gray", PixelLayout::Gray8, false, 0, 0x071936f844c7f962ull, 0xde49221d3575490aull},
    {"GrayWhiteIsZero", PixelLayout::Gray8, true, 0, 0x03089811caa093cdull, 0xaa28c1fdd237d325ull},
    {"GrayPadded", PixelLayout::Gray8, false, 5, 0x83a0f8bb8df54099ull, 0x2f915d5a737fd511ull},
    {"Rgb", PixelLayout::Rgb24, false, 0, 0x38e29dfc322cc7eaull, 0xaafaf1532b37e7b7ull},
    {"RgbPadded", PixelLayout::Rgb24, false, 2, 0x5b6798290a286a07ull, 0x26df362b58069b9aull},
    {"Bgr", PixelLayout::Bgr24, false, 0, 0x9850ca20c95c851aull, 0xdf748d399fc03e8full},
    {"BgrPadded", PixelLayout::Bgr24, false, 7, 0x6f6156cd07979e1bull, 0x22b413c31ec7344aull},
};

TEST(ImageReferenceTest, EveryFormatAndModeDecodesToTheReferencePixels) {
    const testing_support::ScratchFolder scratch("imagefiles-ref");
    const std::string folder = scratch.Path().string();
    for (const Reference& reference : kReferences) {
        SCOPED_TRACE(reference.name);
        RasterImage image;
        // Wide enough for a line of several large writes' worth, tall enough for many of them.
        image.width = 1203;
        image.height = 157;
        image.layout = reference.layout;
        image.whiteIsZero = reference.whiteIsZero;
        image.bytesPerLine = imagefiles::MinimumBytesPerLine(image.layout, image.width) + reference.padding;
        const std::vector<unsigned char> bytes = SideBytes(image);
        image.data = bytes.data();
        const std::string png = folder + "/side.png";
        const std::string pnm = folder + "/side.pnm";
        std::string error;
        ASSERT_TRUE(imagefiles::WritePng(png, image, &error)) << error;
        ASSERT_TRUE(imagefiles::WritePnm(pnm, image, &error)) << error;
        EXPECT_EQ(DecodedPngHash(png), reference.png);
        EXPECT_EQ(FileHash(pnm), reference.pnm);
    }
}

} // namespace
