// WriteSideFile: the JPEG stream's bytes as they came, or raw lines as PNG or PNM in the layout their
// metadata names, after a check of whole lines and the byte count; each under its partial name, renamed when
// complete.
#include "tools/krnscan/SideFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int writeError = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        std::remove(path.c_str());
        *error = "cannot write " + path + ": " + std::strerror(writeError != 0 ? writeError : EIO);
    }
    return written;
}

// The image under a name that no finished side has, then renamed to its own: a run killed while
// writing leaves a ".part" file, never a truncated one that looks whole.
template <class Write> std::string WriteComplete(const std::string& path, Write write, std::string* error) {
    const std::string partial = path + kPartialSuffix;
    if (!write(partial)) {
        return {};
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = "cannot name " + path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return {};
    }
    return path;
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
        return WriteComplete(
            base + ".jpg", [&](const std::string& partial) { return WriteBytes(partial, side.bytes, error); },
            error);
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
    // The byte count is the side's measure: the driver's line count of a side read in pieces
    // that end inside a line can fall short of the lines its bytes hold.
    if (meta.imageSize != 0 && meta.imageSize != side.bytes.size()) {
        *error = SideFileStem(meta) + " should have " + std::to_string(meta.imageSize) + " bytes but has " +
                 std::to_string(side.bytes.size());
        return {};
    }
    const std::string path =
        base + "." + (format == FileFormat::Png ? std::string("png") : imagefiles::PnmExtension(*layout));
    return WriteComplete(
        path,
        [&](const std::string& partial) {
            return format == FileFormat::Png ? imagefiles::WritePng(partial, image, error)
                                             : imagefiles::WritePnm(partial, image, error);
        },
        error);
}

} // namespace krnscan
