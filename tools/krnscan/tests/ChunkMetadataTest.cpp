// A chunk's metadata read in one walk gives what one path selection a value gave: the same values
// and, for a Result that lacks or spoils one, the same reason.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "interfaces/ChunkMetadataPaths.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "tools/krnscan/ChunkMetadata.h"

namespace {

namespace paths = metadata_paths;
using metadata_paths::BelowResult;

// The earlier reader, a path selection a value, as the reference.
class SelectingReader {
public:
    SelectingReader(MSXML6StoreSTL& store, std::string* error) : m_store(store), m_error(error) {}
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

std::optional<krnscan::ChunkMetadata> SelectingParse(MSXML6StoreSTL& store, std::string* error) {
    krnscan::ChunkMetadata meta;
    SelectingReader reader(store, error);
    std::u16string side;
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
    if (side != u"Front" && side != u"Back") {
        *error = "the chunk's metadata names the side \"" + platform::Utf16ToUtf8(side) + "\"";
        return std::nullopt;
    }
    meta.back = side == u"Back";
    return meta;
}

std::string Shown(const std::optional<krnscan::ChunkMetadata>& meta, const std::string& error) {
    if (!meta) {
        return "refused: " + error;
    }
    const auto text = [](const std::u16string& value) { return platform::Utf16ToUtf8(value); };
    return std::to_string(meta->page) + (meta->back ? " back " : " front ") +
           std::to_string(meta->byteOffset) + " " + std::to_string(meta->numberOfBytes) + " " +
           text(meta->pixels) + " " + text(meta->pixelGender) + " " + text(meta->compression) + " " +
           std::to_string(meta->bytesPerLine) + " " + std::to_string(meta->bitsPerPixel) + " " +
           std::to_string(meta->width) + " " + std::to_string(meta->length) + " " +
           std::to_string(meta->imageSize) + " " + std::to_string(meta->estimateImageSize) + " " +
           std::to_string(meta->xResolution) + " " + std::to_string(meta->yResolution) + " " +
           std::to_string(meta->errorCode) + " [" + text(meta->description) + "] [" +
           text(meta->controlSheet) + "]";
}

constexpr char16_t kAddress[] = u"<Address><Page>3</Page><Side>Back</Side><ByteOffset>262144</ByteOffset>"
                                u"<NumberOfBytes>262144</NumberOfBytes></Address>";
constexpr char16_t kFormat[] = u"<Format><Pixels>BGR</Pixels><Compression>None</Compression>"
                               u"<PixelGender>BlackIsZero</PixelGender><BytesPerLine>7440</BytesPerLine>"
                               u"<BitsPerPixel>24</BitsPerPixel></Format>";
constexpr char16_t kWindow[] = u"<ImageDimensions><Width>2480</Width><Length>0</Length></ImageDimensions>"
                               u"<Resolutions><X>300</X><Y>300</Y></Resolutions>";

std::u16string Result(const std::u16string& inside) {
    return u"<Result>" + inside + u"</Result>";
}

TEST(ChunkMetadataTest, OneWalkReadsWhatEveryPathSelectionRead) {
    const std::u16string whole = std::u16string(kAddress) + kFormat + kWindow;
    const std::u16string documents[] = {
        // The driver's chunk, then the one that ends a side with its totals and conditions.
        Result(whole),
        Result(whole + u"<EstimateImageSize>26000000</EstimateImageSize><ImageSize>25303200</ImageSize>"
                       u"<ErrorCode>12</ErrorCode><Description>a <b>folded</b> corner</Description>"
                       u"<ControlSheet>Gray_Back</ControlSheet>"),
        // Laid out with spaces, comments and elements of no interest between the values.
        u"<Result>\n  <!-- chunk -->\n  <Other><Page>9</Page></Other>\n  " + whole +
            u"\n  <GammaApplied>0</GammaApplied>\n</Result>",
        // A value given twice, or its parent twice: the first in document order counts.
        Result(u"<Address><Image>1</Image></Address>" + whole +
               u"<ImageSize>1</ImageSize><ImageSize>2</ImageSize>"),
        Result(whole + u"<Address><Page>7</Page></Address>"),
        // Values missing, empty or not numbers, and a side that is neither.
        Result(std::u16string(kFormat) + kWindow),
        Result(std::u16string(kAddress) + kWindow),
        Result(whole + u"<ImageSize></ImageSize>"),
        Result(whole + u"<ImageSize>12a</ImageSize>"),
        Result(whole + u"<ErrorCode>-2147024809</ErrorCode>"),
        Result(u"<Address><Page>-1</Page></Address>"),
        Result(u"<Address><Page>1</Page><Side>Left</Side><ByteOffset>0</ByteOffset>"
               u"<NumberOfBytes>0</NumberOfBytes></Address>" +
               std::u16string(kFormat) + kWindow),
        // A value at the Result's level where it belongs below, and the reverse.
        Result(std::u16string(kFormat) + kWindow + u"<Page>1</Page>"),
        Result(whole + u"<Format><ImageSize>5</ImageSize></Format>"),
        u"<Result/>",
    };
    for (const std::u16string& document : documents) {
        SCOPED_TRACE(platform::Utf16ToUtf8(document));
        MSXML6StoreSTL store;
        ASSERT_TRUE(store.LoadXML(document.c_str()) && store.GoRoot());
        std::string expectedError;
        const std::string expected = Shown(SelectingParse(store, &expectedError), expectedError);
        std::string error;
        EXPECT_EQ(Shown(krnscan::ParseChunkMetadata(store, &error), error), expected);
        // The store still stands on the Result: a second read finds the same.
        error.clear();
        EXPECT_EQ(Shown(krnscan::ParseChunkMetadata(store, &error), error), expected);
    }
}

TEST(ChunkMetadataTest, TheResultsOfAnOperationAreReadInTurn) {
    const std::u16string whole = std::u16string(kAddress) + kFormat + kWindow;
    const std::u16string operation = u"<Operation>" + Result(whole) + u"\n" +
                                     Result(whole + u"<ImageSize>25303200</ImageSize>") + u"</Operation>";
    MSXML6StoreSTL store;
    ASSERT_TRUE(store.LoadXML(operation.c_str()) && store.GoRoot() && store.GoFirstChild());
    std::vector<std::uint64_t> sizes;
    do {
        std::string error;
        std::u16string name;
        if (store.GetContextName(name) && name == u"Result") {
            const std::optional<krnscan::ChunkMetadata> meta = krnscan::ParseChunkMetadata(store, &error);
            ASSERT_TRUE(meta) << error;
            sizes.push_back(meta->imageSize);
        }
    } while (store.GoNextSibling());
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{0, 25303200}));
}

} // namespace
