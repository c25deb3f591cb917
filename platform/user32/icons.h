// Icons and image loading: LoadImageW makes bitmaps and icons of a module's RT_BITMAP and
// RT_GROUP_ICON resources as pixel images (platform/gdi32/pixel_image.h); nothing is drawn.
#pragma once

#include "platform/gdi32/bitmaps.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/winapi/types.h"

struct HICON__;
using HICON = HICON__*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;

// A bitmap (IMAGE_BITMAP) or an icon (IMAGE_ICON) of the module's resource lpszName. cx and cy
// give the size wanted: 0 keeps the resource's own; an icon group gives the image nearest in
// width, resampled when it differs. Null with the loader's error for a missing resource,
// ERROR_INVALID_PARAMETER for another type, ERROR_INVALID_DATA for a resource it cannot read.
// Colour options are accepted and change nothing; LR_SHARED and loading from files are not served.
HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR lpszName, UINT uType, int cx, int cy, UINT fuLoad);

// FALSE with ERROR_INVALID_ICON_HANDLE for a handle that names no live icon.
BOOL DestroyIcon(HICON hIcon);

namespace platform {

HICON CreateIconFromImage(PixelImage image);
const PixelImage* IconImage(HICON icon);

} // namespace platform
