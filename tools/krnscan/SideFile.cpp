#include "tools/krnscan/SideFile.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "platform/text/unicode.h"
#include "tools/imagefiles/ImageFiles.h"

namespace krnscan {
namespace {

std::optional<imagefiles::PixelLayout> LayoutOf(const ChunkMetadata& meta) {
    switch (meta.bitsPerPixel) {
    case 1:
        return imagefiles::PixelLayout::Mono1;
    case 8:
        return imagefiles::PixelLayout::Gray8;
    case 24:
        if (meta.pixels == u"BGR") {
            return imagefiles::PixelLayout::Bgr24;
        }
        if (meta.pixels == u"RGB") {
            return imagefiles::PixelLayout::Rgb24;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::remove(path.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

std::string SideFileStem(const ChunkMetadata& meta) {
    char stem[32];
    std::snprintf(stem, sizeof(stem), "sheet-%03u-%s", meta.page, meta.back ? "back" : "front");
    return stem;
}

std::string WriteSideFile(const ScannedSide& side, FileFormat format, const std::string& folder,
                          std::string* error) {
    const ChunkMetadata& meta = side.meta;
    const std::string base = folder + "/" + SideFileStem(meta);
    if (meta.Jpeg()) {
        const std::string path = base + ".jpg";
        return WriteBytes(path, side.bytes, error) ? path : std::string();
    }
    const std::optional<imagefiles::PixelLayout> layout = LayoutOf(meta);
    if (!layout) {
        *error = SideFileStem(meta) + " has " + std::to_string(meta.bitsPerPixel) + " bits a pixel of \"" +
                 platform::Utf16ToUtf8(meta.pixels) + "\", which no image file here takes";
        return {};
    }
    if (meta.bytesPerLine == 0 || side.bytes.size() % meta.bytesPerLine != 0) {
        *error = SideFileStem(meta) + " holds " + std::to_string(side.bytes.size()) +
                 " bytes, not whole lines of " + std::to_string(meta.bytesPerLine);
        return {};
    }
    imagefiles::RasterImage image;
    image.width = meta.width;
    image.height = static_cast<unsigned>(side.bytes.size() / meta.bytesPerLine);
    image.layout = *layout;
    image.bytesPerLine = meta.bytesPerLine;
    image.whiteIsZero = meta.pixelGender == u"WhiteIsZero";
    image.data = side.bytes.data();
    if (meta.length != 0 && meta.length != image.height) {
        *error = SideFileStem(meta) + " should have " + std::to_string(meta.length) + " lines but has " +
                 std::to_string(image.height);
        return {};
    }
    const std::string path =
        base + "." + (format == FileFormat::Png ? std::string("png") : imagefiles::PnmExtension(*layout));
    const bool written = format == FileFormat::Png ? imagefiles::WritePng(path, image, error)
                                                   : imagefiles::WritePnm(path, image, error);
    return written ? path : std::string();
}

} // namespace krnscan
