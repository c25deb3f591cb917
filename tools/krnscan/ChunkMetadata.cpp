#include "tools/krnscan/ChunkMetadata.h"

#include <array>
#include <charconv>
#include <string_view>

#include "interfaces/ChunkMetadataPaths.h"
#include "platform/text/unicode.h"

namespace krnscan {
namespace {

// The reader stands on the Result element.
namespace paths = metadata_paths;
using metadata_paths::BelowResult;

// What is read of a Result, in the order it is checked: the first value missing or wrong is the
// one the reason names.
enum Value : std::size_t {
    kPageValue,
    kSideValue,
    kByteOffsetValue,
    kNumberOfBytesValue,
    kPixelsValue,
    kPixelGenderValue,
    kCompressionValue,
    kBytesPerLineValue,
    kBitsPerPixelValue,
    kWidthValue,
    kLengthValue,
    kXResolutionValue,
    kYResolutionValue,
    kImageSizeValue,
    kEstimateImageSizeValue,
    kErrorCodeValue,
    kDescriptionValue,
    kControlSheetValue,
    kValueCount
};

constexpr const char16_t* kValuePaths[kValueCount] = {
    BelowResult(paths::kPage),
    BelowResult(paths::kSide),
    BelowResult(paths::kByteOffset),
    BelowResult(paths::kNumberOfBytes),
    BelowResult(paths::kPixels),
    BelowResult(paths::kPixelGender),
    BelowResult(paths::kCompression),
    BelowResult(paths::kBytesPerLine),
    BelowResult(paths::kBitsPerPixel),
    BelowResult(paths::kWidth),
    BelowResult(paths::kLength),
    BelowResult(paths::kXResolution),
    BelowResult(paths::kYResolution),
    BelowResult(paths::kImageSize),
    BelowResult(paths::kEstimateImageSize),
    BelowResult(paths::kErrorCode),
    BelowResult(paths::kDescription),
    BelowResult(paths::kControlSheet),
};

// A path below the Result as the element it names and, for a grandchild, its parent's name.
struct ValuePlace {
    std::u16string_view parent; // empty for a child of the Result
    std::u16string_view name;
};

ValuePlace PlaceOf(std::u16string_view path) {
    const std::size_t slash = path.find(u'/');
    if (slash == std::u16string_view::npos) {
        return {{}, path};
    }
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The texts of the Result's values, each of the first element in document order at its path, as
// the store's path selection finds it, in one walk over the Result's children and grandchildren
// instead of one selection a value. The store is back on the Result after it.
using ValueTexts = std::array<std::optional<std::u16string>, kValueCount>;

void TakeTexts(MSXML6StoreSTL& store, std::u16string_view parent, const std::u16string& name,
               ValueTexts* texts, bool* isParent) {
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const ValuePlace place = PlaceOf(kValuePaths[i]);
        if (parent.empty() && !place.parent.empty() && place.parent == name) {
            *isParent = true;
        }
        if (place.parent == parent && place.name == name && !(*texts)[i]) {
            std::u16string text;
            if (store.GetText(text)) {
                (*texts)[i] = std::move(text);
            }
        }
    }
}

ValueTexts ReadValueTexts(MSXML6StoreSTL& store) {
    ValueTexts texts;
    std::u16string name;
    std::u16string childName;
    // The Result's children and theirs are few: the bounds only guard against a document that
    // is not the driver's.
    constexpr unsigned kMaxChildren = 10000;
    if (!store.GoFirstChild()) {
        return texts;
    }
    unsigned children = 0;
    do {
        if (!store.GetContextName(name)) {
            continue;
        }
        bool isParent = false;
        TakeTexts(store, {}, name, &texts, &isParent);
        if (isParent && store.GoFirstChild()) {
            unsigned grandchildren = 0;
            do {
                bool ignored = false;
                if (store.GetContextName(childName)) {
                    TakeTexts(store, name, childName, &texts, &ignored);
                }
            } while (++grandchildren < kMaxChildren && store.GoNextSibling());
            store.GoParent();
        }
    } while (++children < kMaxChildren && store.GoNextSibling());
    store.GoParent();
    return texts;
}

class MetadataReader {
public:
    MetadataReader(const ValueTexts& texts, std::string* error) : m_texts(texts), m_error(error) {}

    bool Text(Value which, std::u16string* value, bool required = true) {
        if (m_texts[which]) {
            *value = *m_texts[which];
            return true;
        }
        return required ? Missing(which) : true;
    }
    template <class T> bool Number(Value which, T* value, bool required = true) {
        if (!m_texts[which]) {
            return required ? Missing(which) : true;
        }
        const std::string narrow = platform::Utf16ToUtf8(*m_texts[which]);
        const char* end = narrow.data() + narrow.size();
        const auto [stop, failure] = std::from_chars(narrow.data(), end, *value);
        if (narrow.empty() || failure != std::errc() || stop != end) {
            *m_error = "the chunk's metadata holds \"" + narrow + "\" in " +
                       platform::Utf16ToUtf8(kValuePaths[which]);
            return false;
        }
        return true;
    }

private:
    bool Missing(Value which) {
        *m_error = "the chunk's metadata lacks " + platform::Utf16ToUtf8(kValuePaths[which]);
        return false;
    }

    const ValueTexts& m_texts;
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
    const ValueTexts texts = ReadValueTexts(store);
    MetadataReader reader(texts, error);
    std::u16string side;
    const bool good =
        reader.Number(kPageValue, &meta.page) && reader.Text(kSideValue, &side) &&
        reader.Number(kByteOffsetValue, &meta.byteOffset) &&
        reader.Number(kNumberOfBytesValue, &meta.numberOfBytes) && reader.Text(kPixelsValue, &meta.pixels) &&
        reader.Text(kPixelGenderValue, &meta.pixelGender) &&
        reader.Text(kCompressionValue, &meta.compression) &&
        reader.Number(kBytesPerLineValue, &meta.bytesPerLine, false) &&
        reader.Number(kBitsPerPixelValue, &meta.bitsPerPixel) && reader.Number(kWidthValue, &meta.width) &&
        reader.Number(kLengthValue, &meta.length) && reader.Number(kXResolutionValue, &meta.xResolution) &&
        reader.Number(kYResolutionValue, &meta.yResolution) &&
        reader.Number(kImageSizeValue, &meta.imageSize, false) &&
        reader.Number(kEstimateImageSizeValue, &meta.estimateImageSize, false) &&
        reader.Number(kErrorCodeValue, &meta.errorCode, false) &&
        reader.Text(kDescriptionValue, &meta.description, false) &&
        reader.Text(kControlSheetValue, &meta.controlSheet, false);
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
