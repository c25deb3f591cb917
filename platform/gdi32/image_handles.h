// The handles of pixel images (bitmaps, icons): each names one live image until it is destroyed,
// and a destroyed or foreign handle is refused. One table for the process, shared by the modules
// that make such handles.
#pragma once

#include "platform/gdi32/pixel_image.h"

namespace platform {

enum class ImageKind { Bitmap, Icon };

// A new handle for the image.
void* AddImageHandle(ImageKind kind, PixelImage image);
// The live image of that kind, or null. The pointer stays valid until the handle is removed.
const PixelImage* FindImageHandle(ImageKind kind, const void* handle);
// False when no live image of that kind has the handle.
bool RemoveImageHandle(ImageKind kind, const void* handle);
// Live images of the kind, for tests that look for leaks.
size_t LiveImageCount(ImageKind kind);

} // namespace platform
