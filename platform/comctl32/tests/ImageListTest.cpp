// A masked bitmap cut into an image list's images, its mask colour transparent.
#include <gtest/gtest.h>

#include "platform/comctl32/image_lists.h"
#include "platform/winapi/errors.h"

namespace {

TEST(ImageList, MaskedBitmapIsCutIntoImagesWhoseMaskColourIsTransparent) {
    // 5 × 2: two images of 2 × 2 and a remainder of one column that is dropped.
    platform::PixelImage strip;
    strip.width = 5;
    strip.height = 2;
    strip.pixels = {0xFFFFFFFFu, 0xFF102030u, 0xFF405060u, 0xFFFFFFFFu, 0xFF000001u,
                    0xFF708090u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFA0B0C0u, 0xFF000002u};
    HBITMAP bitmap = platform::CreateBitmapFromImage(strip);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 255, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_TRUE(DeleteObject(bitmap)); // the list keeps its own copy

    HICON second = ImageList_GetIcon(list, 1, ILD_TRANSPARENT);
    ASSERT_NE(second, nullptr);
    const platform::PixelImage* image = platform::IconImage(second);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->At(0, 0), 0xFF405060u);
    EXPECT_FALSE(image->IsTransparent(0, 0));
    EXPECT_TRUE(image->IsTransparent(1, 0));
    EXPECT_TRUE(image->IsTransparent(0, 1));
    EXPECT_EQ(image->At(1, 1), 0xFFA0B0C0u);

    EXPECT_EQ(ImageList_GetIcon(list, 2, ILD_TRANSPARENT), nullptr);
    EXPECT_TRUE(DestroyIcon(second));
    EXPECT_FALSE(DestroyIcon(second));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
}

} // namespace
