// ParseChunkMetadata: the Result's values read from its text or its loaded store, each required one there and
// each number whole, and the side named Front or Back.
#include "tools/krnscan/ChunkMetadata.h"

#include <charconv>

#include "interfaces/ChunkMetadataPaths.h"
#include "platform/text/unicode.h"

namespace krnscan {
namespace {

// The reader stands on the Result element.
namespace paths = metadata_paths;
using metadata_paths::BelowResult;

// Reads values by path from the store and writes the reason for a failure to the shared error
// string. Both readers return true for an optional element that is absent, so a caller can chain
// calls with && and stop at the first real failure.
class MetadataReader {
public:
    MetadataReader(MSXML6StoreSTL& store, std::string* error) : m_store(store), m_error(error) {}

    bool Text(const char16_t* path, std::u16string* value, bool required = true) {
        if (m_store.GetTextAt(path, *value)) {
            return true;
        }
        return required ? Missing(path) : true;
    }
    // An optional element may be absent, and then *value keeps what it held. When it is present,
    // its text must still be a number that fits T.
    template <class T> bool Number(const char16_t* path, T* value, bool required = true) {
        std::u16string text;
        if (!m_store.GetTextAt(path, text)) {
            return required ? Missing(path) : true;
        }
        const std::string narrow = platform::Utf16ToUtf8(text);
        const char* end = narrow.data() + narrow.size();
        const auto [stop, failure] = std::from_chars(narrow.data(), end, *value);
        // from_chars skips no white space and stops at the first character it cannot use, so its
        // end has to be compared too: "300dpi" yields 300 with stop at the "d" and is refused. By
        // then 300 is already in *value, so a caller must drop the value on false. A number too
        // large for T comes back as a failure, not wrapped.
        if (narrow.empty() || failure != std::errc() || stop != end) {
            *m_error = "the chunk's metadata holds \"" + narrow + "\" in " + platform::Utf16ToUtf8(path);
            return false;
        }
        return true;
    }

private:
    // Returns false in every case, so that a reader can record the reason and fail in one
    // expression.
    bool Missing(const char16_t* path) {
        *m_error = "the chunk's metadata lacks " + platform::Utf16ToUtf8(path);
        return false;
    }

    // Held by reference: the store must outlive the reader.
    MSXML6StoreSTL& m_store;
    std::string* m_error;
};

} // namespace

std::optional<ChunkMetadata> ParseChunkMetadata(const std::u16string& text, std::string* error) {
    MSXML6StoreSTL store;
    // GoRoot runs only after a successful load, and leaves the store on the root element, which
    // the other overload reads as the Result.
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
    // The && chain stops at the first value that fails, so *error names the first bad element in
    // this order and no later read overwrites it. Those passed false may be absent.
    const bool good = reader.Number(BelowResult(paths::kPage), &meta.page) &&
                      reader.Text(BelowResult(paths::kSide), &side) &&
                      reader.Number(BelowResult(paths::kByteOffset), &meta.byteOffset) &&
                      reader.Number(BelowResult(paths::kNumberOfBytes), &meta.numberOfBytes) &&
                      reader.Text(BelowResult(paths::kPixels), &meta.pixels) &&
                      reader.Text(BelowResult(paths::kPixelGender), &meta.pixelGender) &&
                      reader.Text(BelowResult(paths::kCompression), &meta.compression) &&
                      reader.Number(BelowResult(paths::kBytesPerLine), &meta.bytesPerLine, false) &&
                      reader.Number(BelowResult(paths::kBitsPerPixel), &meta.bitsPerPixel) &&
                      reader.Number(BelowResult(paths::kWidth), &meta.width) &&
                      reader.Number(BelowResult(paths::kLength), &meta.length) &&
                      reader.Number(BelowResult(paths::kXResolution), &meta.xResolution) &&
                      reader.Number(BelowResult(paths::kYResolution), &meta.yResolution) &&
                      reader.Number(BelowResult(paths::kImageSize), &meta.imageSize, false) &&
                      reader.Number(BelowResult(paths::kEstimateImageSize), &meta.estimateImageSize, false) &&
                      reader.Number(BelowResult(paths::kErrorCode), &meta.errorCode, false) &&
                      reader.Text(BelowResult(paths::kDescription), &meta.description, false) &&
                      reader.Text(BelowResult(paths::kControlSheet), &meta.controlSheet, false);
    if (!good) {
        return std::nullopt;
    }
    // The comparison is exact, so "front" is refused. Checking both names here lets the line that
    // sets back treat whatever is not "Back" as the front.
    if (side != u"Front" && side != u"Back") {
        *error = "the chunk's metadata names the side \"" + platform::Utf16ToUtf8(side) + "\"";
        return std::nullopt;
    }
    meta.back = side == u"Back";
    return meta;
}

} // namespace krnscan
