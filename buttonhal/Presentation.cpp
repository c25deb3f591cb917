// The pictures the button application shows for this model: the two button images of bitmap 201
// and the model's icon 202.
#include "buttonhal/QL8872Scanner.h"
#include "platform/comctl32/image_lists.h"

namespace {

constexpr WORD kButtonBitmap = 201;
constexpr WORD kModelIcon = 202;
constexpr int kButtonImageSize = 36;
constexpr int kModelIconSize = 48;

} // namespace

// Index 2 picks the model icon; other indexes pick a 36-pixel-wide image from the button bitmap, 0
// from columns 0 to 35 and 1 from 36 to 71. Null means that loading failed. The caller owns the
// returned icon.
HICON LoadPresentationIcon(HMODULE module, ULONG index) {
    if (index == 2) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kModelIcon), IMAGE_ICON, kModelIconSize,
                                             kModelIconSize, LR_DEFAULTCOLOR));
    }
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(kButtonBitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr) {
        return nullptr;
    }
    HICON icon = nullptr;
    HIMAGELIST list = ImageList_Create(kButtonImageSize, kButtonImageSize, ILC_COLOR32 | ILC_MASK, 2, 0);
    if (list != nullptr) {
        // White pixels become the transparent part. The list copies the bitmap and the icon is
        // independent of the list, so both can be freed below.
        if (ImageList_AddMasked(list, bitmap, RGB(255, 255, 255)) >= 0) {
            icon = ImageList_GetIcon(list, static_cast<int>(index), ILD_TRANSPARENT);
        }
        ImageList_Destroy(list);
    }
    DeleteObject(bitmap);
    return icon;
}
