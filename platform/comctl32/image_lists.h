// Image lists: a row of equally sized images cut from bitmaps, from which icons are taken.
#pragma once

#include "platform/user32/icons.h"

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// An empty list of cx × cy images; null with ERROR_INVALID_PARAMETER for a size of 0 or below.
// The initial and grow counts only reserve room.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);

// Cuts the bitmap into images of the list's width, left to right (a remainder narrower than one
// image is dropped, lines past the list's height too), adds them and answers the index of the
// first; -1 for a bad list or bitmap. With ILC_MASK every pixel of colour crMask becomes
// transparent. The caller keeps the bitmap.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);

// A new icon of image i (the caller destroys it); null for a bad list or index. The image's mask
// goes with it; ILD_NORMAL and ILD_TRANSPARENT give the same pixels here.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
