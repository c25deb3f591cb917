// CheckImage: an image without pixels or data, or with lines shorter than its width needs, is refused with
// its reason.
#include "tools/imagefiles/ImageCheck.h"

namespace imagefiles {

bool CheckImage(const RasterImage& image, std::string* error) {
    if (image.width == 0 || image.height == 0) {
        *error = "the image is empty";
        return false;
    }
    if (image.data == nullptr) {
        *error = "the image has no data";
        return false;
    }
    if (image.bytesPerLine < MinimumBytesPerLine(image.layout, image.width)) {
        *error = "the lines are shorter than the width needs";
        return false;
    }
    return true;
}

} // namespace imagefiles
