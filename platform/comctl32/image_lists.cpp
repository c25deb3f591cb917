// The live image lists, and ImageList_Create, ImageList_Destroy, ImageList_GetImageCount, ImageList_AddMasked
// and ImageList_GetIcon.
#include "platform/comctl32/image_lists.h"

#include <mutex>
#include <set>
#include <vector>

#include "platform/winapi/errors.h"

struct _IMAGELIST {
    LONG width = 0;
    LONG height = 0;
    bool masked = false;
    std::vector<platform::PixelImage> images;
};

namespace {

std::mutex& ListsLock() {
    static std::mutex lock;
    return lock;
}

std::set<const _IMAGELIST*>& Lists() {
    static std::set<const _IMAGELIST*> lists;
    return lists;
}

// The list, when the handle names a live one. Lists belong to the thread that uses them, as the
// Windows ones do: only the table of live lists is shared.
_IMAGELIST* Live(HIMAGELIST himl) {
    const std::lock_guard<std::mutex> guard(ListsLock());
    return Lists().count(himl) != 0 ? himl : nullptr;
}

// The pixel of a COLORREF (0x00BBGGRR) as an opaque 0xAARRGGBB one.
uint32_t Opaque(COLORREF colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int /*cGrow*/) {
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* list = new _IMAGELIST;
    list->width = cx;
    list->height = cy;
    list->masked = (flags & ILC_MASK) != 0;
    list->images.reserve(cInitial > 0 ? static_cast<size_t>(cInitial) : 0);
    const std::lock_guard<std::mutex> guard(ListsLock());
    Lists().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    {
        const std::lock_guard<std::mutex> guard(ListsLock());
        if (Lists().erase(himl) == 0) {
            return FALSE;
        }
    }
    delete himl;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    const _IMAGELIST* list = Live(himl);
    return list == nullptr ? 0 : static_cast<int>(list->images.size());
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    _IMAGELIST* list = Live(himl);
    const platform::PixelImage* bitmap = platform::BitmapImage(hbmImage);
    if (list == nullptr || bitmap == nullptr) {
        return -1;
    }
    const int first = static_cast<int>(list->images.size());
    const uint32_t maskPixel = Opaque(crMask) & 0x00FFFFFFu;
    const LONG lines = bitmap->height < list->height ? bitmap->height : list->height;
    for (LONG left = 0; left + list->width <= bitmap->width; left += list->width) {
        platform::PixelImage image;
        image.width = list->width;
        image.height = list->height;
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
        if (list->masked) {
            image.transparent.assign(image.pixels.size(), 1);
        }
        for (LONG y = 0; y < lines; ++y) {
            for (LONG x = 0; x < list->width; ++x) {
                const uint32_t pixel = bitmap->At(left + x, y);
                const size_t to =
                    static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
                const bool clear = list->masked && (pixel & 0x00FFFFFFu) == maskPixel;
                image.pixels[to] = clear ? 0 : pixel;
                if (list->masked) {
                    image.transparent[to] = clear ? 1 : 0;
                }
            }
        }
        list->images.push_back(std::move(image));
    }
    return first;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT /*flags*/) {
    const _IMAGELIST* list = Live(himl);
    if (list == nullptr || i < 0 || static_cast<size_t>(i) >= list->images.size()) {
        return nullptr;
    }
    return platform::CreateIconFromImage(list->images[static_cast<size_t>(i)]);
}
