// Bitmaps: handles of pixel images (pixel_image.h), their geometry and their deletion.
#pragma once

#include "platform/gdi32/pixel_image.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

// Deletes a bitmap; FALSE for a handle that names none.
BOOL DeleteObject(HGDIOBJ ho);

// For a bitmap and a BITMAP buffer: fills its geometry (32 bits a pixel, no bits pointer) and
// answers sizeof(BITMAP); without a buffer answers the size it needs; 0 for anything else.
int GetObjectW(HGDIOBJ h, int c, void* pv);

namespace platform {

HBITMAP CreateBitmapFromImage(PixelImage image);
const PixelImage* BitmapImage(HBITMAP bitmap);

} // namespace platform
