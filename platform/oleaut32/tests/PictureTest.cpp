// Icon pictures: their handle, type and size, the icon destroyed only when the picture owns it, and refused
// descriptions and outputs.
#include <gtest/gtest.h>

#include "platform/gdi32/image_handles.h"
#include "platform/oleaut32/picture.h"

namespace {

// Makes a side by side icon with one pixel value throughout. The caller must destroy it or hand it
// to a picture that owns it.
HICON SquareIcon(LONG side) {
    platform::PixelImage image;
    image.width = side;
    image.height = side;
    image.pixels.assign(static_cast<size_t>(side * side), 0xFF00FF00u);
    return platform::CreateIconFromImage(image);
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. On
// failure the result is null, which the callers check before using it.
IPicture* IconPicture(HICON icon, BOOL own) {
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_ICON;
    description.icon.hicon = icon;
    IPicture* picture = nullptr;
    EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, own, reinterpret_cast<void**>(&picture)),
              S_OK);
    return picture;
}

TEST(Picture, IconPictureAnswersItsHandleTypeAndSizeAndDestroysTheIconOnlyWhenItOwnsIt) {
    HICON icon = SquareIcon(48);
    IPicture* picture = IconPicture(icon, FALSE);
    ASSERT_NE(picture, nullptr);
    OLE_HANDLE handle = 0;
    SHORT type = 0;
    OLE_XSIZE_HIMETRIC width = 0;
    EXPECT_EQ(picture->get_Handle(&handle), S_OK);
    EXPECT_EQ(picture->get_Type(&type), S_OK);
    EXPECT_EQ(picture->get_Width(&width), S_OK);
    EXPECT_EQ(reinterpret_cast<HICON>(handle), icon);
    EXPECT_EQ(type, PICTYPE_ICON);
    EXPECT_EQ(width, 1270); // 48 pixels at 96 to the inch
    // This drops the only reference, so the picture is gone when DestroyIcon is tried. Its success
    // shows that the icon outlived a picture that did not own it.
    picture->Release();
    EXPECT_TRUE(DestroyIcon(icon)); // the caller kept it

    // The count is compared with its value beforehand, so icons left alive elsewhere do not
    // disturb the test.
    const size_t before = platform::LiveImageCount(platform::ImageKind::Icon);
    // The icon's handle is not kept here: the picture owns it, and the count falling back after
    // Release shows it was destroyed.
    picture = IconPicture(SquareIcon(32), TRUE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(platform::LiveImageCount(platform::ImageKind::Icon), before + 1);
    picture->Release();
    EXPECT_EQ(platform::LiveImageCount(platform::ImageKind::Icon), before);
}

TEST(Picture, BadDescriptionsAndOutputsAreRefused) {
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_ICON;
    void* object = nullptr;
    // The description is well formed but its icon handle is still null, so no image is found for
    // it.
    EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, &object), E_INVALIDARG);
    EXPECT_EQ(OleCreatePictureIndirect(nullptr, IID_IPicture, FALSE, &object), E_INVALIDARG);
    // The output pointer is checked before anything else, so E_POINTER comes back although the
    // icon handle is bad too.
    EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, nullptr), E_POINTER);
    HICON icon = SquareIcon(4);
    description.icon.hicon = icon;
    // Ownership is offered with TRUE, but the interface is refused before a picture exists, so the
    // icon stays with the test.
    EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IClassFactory, TRUE, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(DestroyIcon(icon)); // a refused picture took nothing over
}

} // namespace
