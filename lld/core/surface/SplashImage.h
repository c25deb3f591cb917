// The panel image that the splash code shows: a resource of the module, 2560 bytes in the panel's
// own image format (resources/SplashImage.bin: 128 rows of 160 one-bit pixels, top row first,
// the leftmost pixel in the top bit, set pixels in the text colour).
#pragma once

#include "platform/winapi/types.h"

constexpr UINT IDR_LCD_SPLASH_IMAGE = 140;

// The image's bytes, or null when the module holds no image of the panel's size.
const BYTE* FindSplashImage();
