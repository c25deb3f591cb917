// The PNG and PNM writers: every pixel of each layout, with padded lines and white-is-zero, shows in the
// written file as the scanner meant it; an inconsistent image, a missing folder and a full disk are refused
// with their reason and leave no file.
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/platform/ScratchFolder.h"
#include "tools/imagefiles/ImageFiles.h"

namespace {

using imagefiles::PixelLayout;

using imagefiles::RasterImage;

// What a pixel of the image looks like to a viewer, as grey or red-green-blue.
struct Shade {
    unsigned char r, g, b;
    // Lets the tests compare a whole pixel in a single assertion.
    bool operator==(const Shade&) const = default;
};

// Works out the expected pixel straight from the raw lines, without the writers' own conversion,
// so a mistake there cannot hide here. Lines are found by bytesPerLine, which steps over the
// padding.
Shade ShadeAt(const RasterImage& image, unsigned x, unsigned y) {
    const unsigned char* line = image.data + y * image.bytesPerLine;
    switch (image.layout) {
    case PixelLayout::Mono1: {
        // The leftmost pixel is the high bit: x = 10 reads byte 1 and shifts it right by 5.
        const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
        // A set bit is white when whiteIsZero is false, a clear bit is white when it is true.
        const unsigned char v = set != image.whiteIsZero ? 0xFF : 0x00;
        return {v, v, v};
    }
    case PixelLayout::Gray8: {
        const unsigned char v = image.whiteIsZero ? static_cast<unsigned char>(0xFF - line[x]) : line[x];
        return {v, v, v};
    }
    case PixelLayout::Rgb24:
        return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    case PixelLayout::Bgr24:
        return {line[3 * x + 2], line[3 * x + 1], line[3 * x]};
    }
    // Reached only with a value outside the enumeration, as each layout returns above.
    return {};
}

// One parameter set; the name becomes the last part of the test's name.
struct Sample {
    const char* name;
    PixelLayout layout;
    bool whiteIsZero;
    // The Mono1 samples use 13 pixels, so a line takes two bytes and leaves three bits of the
    // second unused.
    unsigned width;
};

class ImageFilesTest : public testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        const Sample& sample = GetParam();
        m_image.width = sample.width;
        m_image.height = 5;
        m_image.layout = sample.layout;
        m_image.whiteIsZero = sample.whiteIsZero;
        // Padded lines: the writers must use only what the width needs.
        m_image.bytesPerLine = imagefiles::MinimumBytesPerLine(sample.layout, sample.width) + 3;
        m_bytes.resize(m_image.bytesPerLine * m_image.height);
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            // Neighbouring bytes differ by 37 or 38 modulo 256, so swapped channels or a line
            // shifted by a byte show up as wrong pixels. Byte 11, for example, is 407 + 1 = 408,
            // stored as 152.
            m_bytes[i] = static_cast<unsigned char>(i * 37 + i / 11);
        }
        // The image only borrows the bytes: resizing m_bytes after this would leave the pointer
        // dangling.
        m_image.data = m_bytes.data();
    }

    RasterImage m_image;
    std::vector<unsigned char> m_bytes;
    // Must stay declared before m_dir, which is initialised from it.
    testing_support::ScratchFolder m_folder{"imagefiles"};
    const std::filesystem::path& m_dir = m_folder.Path();
};

// Reads the file back through libpng's simplified API and compares each pixel with ShadeAt.
TEST_P(ImageFilesTest, PngShowsEveryPixelAsTheScannerMeantIt) {
    const std::string path = (m_dir / "side.png").string();
    std::string error;
    ASSERT_TRUE(imagefiles::WritePng(path, m_image, &error)) << error;

    png_image read{};
    // libpng refuses the structure unless the version is set and the rest starts zeroed.
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then expands grey and one-bit files to three
    // bytes a pixel, so one comparison serves all layouts.
    read.format = PNG_FORMAT_RGB;
    ASSERT_EQ(read.width, m_image.width);
    ASSERT_EQ(read.height, m_image.height);
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    for (unsigned y = 0; y < m_image.height; ++y) {
        for (unsigned x = 0; x < m_image.width; ++x) {
            const unsigned char* p = &pixels[(y * m_image.width + x) * 3];
            ASSERT_EQ((Shade{p[0], p[1], p[2]}), ShadeAt(m_image, x, y)) << x << "," << y;
        }
    }
}

// The padding in SetUp keeps bytesPerLine above the minimum, so WritePnm takes its line-by-line
// branch for each sample here.
TEST_P(ImageFilesTest, PnmShowsEveryPixelAsTheScannerMeantIt) {
    const std::string path =
        (m_dir / (std::string("side.") + imagefiles::PnmExtension(m_image.layout))).string();
    std::string error;
    ASSERT_TRUE(imagefiles::WritePnm(path, m_image, &error)) << error;
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    unsigned width = 0, height = 0, maximum = 1;
    file >> magic >> width >> height;
    if (m_image.layout != PixelLayout::Mono1) {
        file >> maximum;
    }
    // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that
    // happen to look like whitespace.
    file.get();
    ASSERT_EQ(width, m_image.width);
    ASSERT_EQ(height, m_image.height);
    const std::vector<unsigned char> body{std::istreambuf_iterator<char>(file), {}};
    const std::size_t line = imagefiles::MinimumBytesPerLine(m_image.layout, width);
    // Shows that no padding was written: 13 Mono1 pixels by 5 lines give 10 bytes, not the 25 held
    // in memory.
    ASSERT_EQ(body.size(), line * height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* row = &body[y * line];
            Shade seen{};
            if (magic == "P4") {
                // PBM's sense is the reverse of ShadeAt's default: a set bit is black.
                const unsigned char v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0x00 : 0xFF;
                seen = {v, v, v};
            } else if (magic == "P5") {
                seen = {row[x], row[x], row[x]};
            } else {
                seen = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            }
            ASSERT_EQ(seen, ShadeAt(m_image, x, y)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageFilesTest,
                         testing::Values(Sample{"Mono", PixelLayout::Mono1, false, 13},
                                         Sample{"MonoWhiteIsZero", PixelLayout::Mono1, true, 13},
                                         Sample{"Gray", PixelLayout::Gray8, false, 7},
                                         Sample{"GrayWhiteIsZero", PixelLayout::Gray8, true, 7},
                                         Sample{"Rgb", PixelLayout::Rgb24, false, 6},
                                         Sample{"Bgr", PixelLayout::Bgr24, false, 6}),
                         [](const auto& sample) { return std::string(sample.param.name); });

TEST(ImageFilesErrorTest, InconsistentImagesAndUnwritablePathsAreRefused) {
    // Enough for the largest case, four lines of 11 bytes.
    std::vector<unsigned char> bytes(64);
    testing_support::ScratchFolder folder{"imagefiles"};
    const auto& dir = folder.Path();
    struct Case {
        const char* name;
        RasterImage image;
        std::string path;
    } cases[] = {
        {"empty", {0, 4, PixelLayout::Gray8, 4, false, bytes.data()}, (dir / "a").string()},
        {"no data", {4, 4, PixelLayout::Gray8, 4, false, nullptr}, (dir / "b").string()},
        {"short lines", {4, 4, PixelLayout::Rgb24, 11, false, bytes.data()}, (dir / "c").string()},
        {"no folder", {4, 4, PixelLayout::Gray8, 4, false, bytes.data()}, (dir / "none" / "d").string()},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(imagefiles::WritePng(c.path, c.image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // Cleared so that the PNM writer has to supply a reason of its own.
        error.clear();
        EXPECT_FALSE(imagefiles::WritePnm(c.path, c.image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
    }
}

TEST(ImageFilesErrorTest, AFullDiskIsNamedAndLeavesNoFile) {
    // A name that leads to the always-full device: every write past the buffer fails with ENOSPC.
    std::vector<unsigned char> bytes(64 * 64, 0x80);
    // Unpadded grey with 0 as black, so WritePnm sends the raster unconverted. The failure may
    // surface in fwrite or only in fclose, when the buffer is flushed; both lead to the same
    // message.
    const RasterImage image{64, 64, PixelLayout::Gray8, 64, false, bytes.data()};
    testing_support::ScratchFolder folder{"imagefiles"};
    const std::filesystem::path path = folder.Path() / "full";
    for (const bool png : {true, false}) {
        SCOPED_TRACE(png ? "png" : "pnm");
        // The second pass can create the link again only because the first writer removed it.
        std::filesystem::create_symlink("/dev/full", path);
        std::string error;
        EXPECT_FALSE(png ? imagefiles::WritePng(path.string(), image, &error)
                         : imagefiles::WritePnm(path.string(), image, &error));
        // Opening the device succeeds, so the reason must be "cannot write" rather than "cannot
        // create".
        EXPECT_EQ(error, "cannot write " + path.string() + ": No space left on device");
        // Asks about the link itself, which is what std::remove deletes, and not about the device
        // it points to.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
    }
}

} // namespace
