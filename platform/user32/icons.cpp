// LoadImageW of a module's bitmap and icon resources, icons made from pixel images, and DestroyIcon.
#include "platform/user32/icons.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/gdi32/image_handles.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/winapi/errors.h"

namespace {

// GRPICONDIR (6 bytes), then GRPICONDIRENTRY records of 14 bytes: width, height, colour count,
// reserved, planes (2), bit count (2), bytes in resource (4), icon resource number (2).
constexpr size_t kGroupHeader = 6;
constexpr size_t kGroupEntry = 14;

// Points data at the resource's bytes through LockResource, without copying them, so callers have
// nothing to free. When the resource is not found, the last error stays as FindResourceW left it,
// which is why LoadImageW then returns null without setting one.
bool ResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, const BYTE** data, size_t* size) {
    HRSRC resource = FindResourceW(module, name, type);
    if (resource == nullptr) {
        return false;
    }
    *data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    *size = SizeofResource(module, resource);
    return *data != nullptr;
}

// The icon resource number of the group's entry nearest in width to cx (the first for cx 0).
bool PickIcon(const BYTE* group, size_t size, int cx, WORD* id) {
    if (size < kGroupHeader) {
        return false;
    }
    WORD count = 0;
    std::memcpy(&count, group + 4, sizeof count);
    // The count comes from the resource itself, so it is checked against the size before any entry
    // is read: 3 entries need 6 + 14 * 3 = 48 bytes.
    if (count == 0 || size < kGroupHeader + kGroupEntry * count) {
        return false;
    }
    // Negative means no entry chosen yet, so the first entry is taken whatever its width and id is
    // set whenever the function returns true.
    int best = -1;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = group + kGroupHeader + kGroupEntry * i;
        // The width is a single byte, which cannot hold 256; 0 stands for it.
        const int width = entry[0] == 0 ? 256 : entry[0];
        const int distance = cx == 0 ? 0 : std::abs(width - cx);
        // The strict comparison keeps the earlier entry on a tie: for widths 16, 32 and 48 with cx
        // 40 the distances are 24, 8 and 8, and 32 is chosen.
        if (best < 0 || distance < best) {
            best = distance;
            // The number sits 12 bytes into the entry, after the byte count; memcpy reads it
            // without relying on alignment.
            std::memcpy(id, entry + 12, sizeof *id);
        }
    }
    return true;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR lpszName, UINT uType, int cx, int cy, UINT /*fuLoad*/) {
    if ((uType != IMAGE_BITMAP && uType != IMAGE_ICON) || cx < 0 || cy < 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const BYTE* data = nullptr;
    size_t size = 0;
    platform::PixelImage image;
    if (uType == IMAGE_BITMAP) {
        if (!ResourceBytes(hInst, lpszName, RT_BITMAP, &data, &size)) {
            return nullptr;
        }
        if (!platform::ReadDib(data, size, false, &image)) {
            return Fail(ERROR_INVALID_DATA);
        }
    } else {
        WORD id = 0;
        if (!ResourceBytes(hInst, lpszName, RT_GROUP_ICON, &data, &size)) {
            return nullptr;
        }
        if (!PickIcon(data, size, cx, &id)) {
            return Fail(ERROR_INVALID_DATA);
        }
        // data and size are reused here: they held the group and now receive the chosen image,
        // which is possible because PickIcon has copied the number out.
        if (!ResourceBytes(hInst, MAKEINTRESOURCEW(id), RT_ICON, &data, &size)) {
            return nullptr;
        }
        if (!platform::ReadDib(data, size, true, &image)) {
            return Fail(ERROR_INVALID_DATA);
        }
    }
    // Each side is settled on its own, so a 48 by 48 image with cx 32 and cy 0 becomes 32 by 48,
    // not a proportional copy.
    const LONG width = cx == 0 ? image.width : cx;
    const LONG height = cy == 0 ? image.height : cy;
    image = platform::ScaleImage(image, width, height);
    if (uType == IMAGE_BITMAP) {
        return platform::CreateBitmapFromImage(std::move(image));
    }
    return platform::CreateIconFromImage(std::move(image));
}

BOOL DestroyIcon(HICON hIcon) {
    if (!platform::RemoveImageHandle(platform::ImageKind::Icon, hIcon)) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace platform {

HICON CreateIconFromImage(PixelImage image) {
    return static_cast<HICON>(AddImageHandle(ImageKind::Icon, std::move(image)));
}

const PixelImage* IconImage(HICON icon) {
    return FindImageHandle(ImageKind::Icon, icon);
}

} // namespace platform
