// Pixel images: bottom-up DIB lines and icon masks, and bitmap handles that answer their geometry until
// deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi32/bitmaps.h"
#include "platform/gdi32/pixel_image.h"

namespace {

// A BITMAPINFOHEADER of width × height at the bit count.
std::vector<BYTE> Header(int32_t width, int32_t height, uint16_t bits) {
    std::vector<BYTE> dib(40, 0);
    const uint32_t size = 40;
    std::memcpy(dib.data(), &size, 4);
    std::memcpy(dib.data() + 4, &width, 4);
    std::memcpy(dib.data() + 8, &height, 4);
    const uint16_t planes = 1;
    std::memcpy(dib.data() + 12, &planes, 2);
    std::memcpy(dib.data() + 14, &bits, 2);
    return dib;
}

TEST(PixelImage, DibLinesComeBottomUpAndIconMasksMarkTransparentPixels) {
    // 2 × 2 at 24 bits: each line padded to 8 bytes; the bottom line first.
    std::vector<BYTE> dib = Header(2, 2, 24);
    const BYTE lines[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0};
    dib.insert(dib.end(), std::begin(lines), std::end(lines));
    platform::PixelImage image;
    ASSERT_TRUE(platform::ReadDib(dib.data(), dib.size(), false, &image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.At(0, 0), 0xFF131211u); // top line, blue-green-red bytes
    EXPECT_EQ(image.At(1, 1), 0xFF060504u);
    EXPECT_TRUE(image.transparent.empty());

    // An icon image: doubled height, 32-bit colours and a 1-bit mask (lines of 4 bytes).
    std::vector<BYTE> icon = Header(2, 4, 32);
    const BYTE colours[] = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF};
    const BYTE mask[] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    icon.insert(icon.end(), std::begin(colours), std::end(colours));
    icon.insert(icon.end(), std::begin(mask), std::end(mask));
    ASSERT_TRUE(platform::ReadDib(icon.data(), icon.size(), true, &image));
    EXPECT_EQ(image.height, 2);
    EXPECT_TRUE(image.IsTransparent(0, 0));
    EXPECT_FALSE(image.IsTransparent(1, 0));
    EXPECT_TRUE(image.IsTransparent(1, 1));

    // What does not hold what the header announces is refused.
    EXPECT_FALSE(platform::ReadDib(icon.data(), icon.size() - 1, true, &image));
    std::vector<BYTE> eightBit = Header(2, 2, 8);
    eightBit.resize(eightBit.size() + 64);
    EXPECT_FALSE(platform::ReadDib(eightBit.data(), eightBit.size(), false, &image));
}

TEST(PixelImage, BitmapHandlesAnswerTheirGeometryUntilDeleted) {
    platform::PixelImage image;
    image.width = 3;
    image.height = 2;
    image.pixels.assign(6, 0xFF000000u);
    HBITMAP bitmap = platform::CreateBitmapFromImage(image);
    BITMAP geometry{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof geometry, &geometry), static_cast<int>(sizeof geometry));
    EXPECT_EQ(geometry.bmWidth, 3);
    EXPECT_EQ(geometry.bmHeight, 2);
    EXPECT_EQ(platform::ScaleImage(*platform::BitmapImage(bitmap), 6, 4).pixels.size(), 24u);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectW(bitmap, sizeof geometry, &geometry), 0);
}

} // namespace
