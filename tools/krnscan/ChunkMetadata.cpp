#include "tools/krnscan/ChunkMetadata.h"

#include <charconv>

#include "platform/text/unicode.h"

namespace krnscan {
namespace {

class MetadataReader {
public:
    MetadataReader(MSXML6StoreSTL& store, std::string* error) : m_store(store), m_error(error) {}

    bool Text(const char16_t* path, std::u16string* value, bool required = true) {
        if (m_store.GetTextAt(path, *value)) {
            return true;
        }
        return required ? Missing(path) : true;
    }
    template <class T> bool Number(const char16_t* path, T* value, bool required = true) {
        std::u16string text;
        if (!m_store.GetTextAt(path, text)) {
            return required ? Missing(path) : true;
        }
        const std::string narrow = platform::Utf16ToUtf8(text);
        const char* end = narrow.data() + narrow.size();
        const auto [stop, failure] = std::from_chars(narrow.data(), end, *value);
        if (narrow.empty() || failure != std::errc() || stop != end) {
            *m_error = "the chunk's metadata holds \"" + narrow + "\" in " + platform::Utf16ToUtf8(path);
            return false;
        }
        return true;
    }

private:
    bool Missing(const char16_t* path) {
        *m_error = "the chunk's metadata lacks " + platform::Utf16ToUtf8(path);
        return false;
    }

    MSXML6StoreSTL& m_store;
    std::string* m_error;
};

} // namespace

std::optional<ChunkMetadata> ParseChunkMetadata(const std::u16string& text, std::string* error) {
    MSXML6StoreSTL store;
    if (!store.LoadXML(text.c_str()) || !store.GoRoot()) {
        *error = "the chunk's metadata is no XML document";
        return std::nullopt;
    }
    return ParseChunkMetadata(store, error);
}

std::optional<ChunkMetadata> ParseChunkMetadata(MSXML6StoreSTL& store, std::string* error) {
    ChunkMetadata meta;
    MetadataReader reader(store, error);
    std::u16string side;
    const bool good = reader.Number(u"Address/Page", &meta.page) && reader.Text(u"Address/Side", &side) &&
                      reader.Number(u"Address/ByteOffset", &meta.byteOffset) &&
                      reader.Number(u"Address/NumberOfBytes", &meta.numberOfBytes) &&
                      reader.Text(u"Format/Pixels", &meta.pixels) &&
                      reader.Text(u"Format/PixelGender", &meta.pixelGender) &&
                      reader.Text(u"Format/Compression", &meta.compression) &&
                      reader.Number(u"Format/BytesPerLine", &meta.bytesPerLine, false) &&
                      reader.Number(u"Format/BitsPerPixel", &meta.bitsPerPixel) &&
                      reader.Number(u"ImageDimensions/Width", &meta.width) &&
                      reader.Number(u"ImageDimensions/Length", &meta.length) &&
                      reader.Number(u"Resolutions/X", &meta.xResolution) &&
                      reader.Number(u"Resolutions/Y", &meta.yResolution) &&
                      reader.Number(u"ImageSize", &meta.imageSize, false) &&
                      reader.Number(u"EstimateImageSize", &meta.estimateImageSize, false) &&
                      reader.Number(u"ErrorCode", &meta.errorCode, false) &&
                      reader.Text(u"Description", &meta.description, false) &&
                      reader.Text(u"ControlSheet", &meta.controlSheet, false);
    if (!good) {
        return std::nullopt;
    }
    if (side != u"Front" && side != u"Back") {
        *error = "the chunk's metadata names the side \"" + platform::Utf16ToUtf8(side) + "\"";
        return std::nullopt;
    }
    meta.back = side == u"Back";
    return meta;
}

} // namespace krnscan
