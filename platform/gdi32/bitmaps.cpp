// DeleteObject and GetObjectW for bitmaps.
#include "platform/gdi32/bitmaps.h"

#include <utility>

#include "platform/gdi32/image_handles.h"
#include "platform/winapi/errors.h"

BOOL DeleteObject(HGDIOBJ ho) {
    if (!platform::RemoveImageHandle(platform::ImageKind::Bitmap, ho)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int GetObjectW(HGDIOBJ h, int c, void* pv) {
    const platform::PixelImage* image = platform::FindImageHandle(platform::ImageKind::Bitmap, h);
    if (image == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (pv == nullptr) {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (c < static_cast<int>(sizeof(BITMAP))) {
        return 0;
    }
    auto* bitmap = static_cast<BITMAP*>(pv);
    *bitmap = BITMAP{0, image->width, image->height, image->width * 4, 1, 32, nullptr};
    return static_cast<int>(sizeof(BITMAP));
}

namespace platform {

HBITMAP CreateBitmapFromImage(PixelImage image) {
    return static_cast<HBITMAP>(AddImageHandle(ImageKind::Bitmap, std::move(image)));
}

const PixelImage* BitmapImage(HBITMAP bitmap) {
    return FindImageHandle(ImageKind::Bitmap, bitmap);
}

} // namespace platform
