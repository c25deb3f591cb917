// Where a chunk's metadata keeps what the driver writes into it and its callers read: the Result
// text of each Read (an element a value below the root "Result"), filled from the driver's
// template. The driver, the HAL service and the scan program address it through these, so each
// element's place is spelled once. Every path is absolute; a reader that stands on the Result
// element, and the driver appending an element to it, take BelowResult(path).
#pragma once

#include <cstddef>
#include <iterator>

namespace metadata_paths {

// The document element.
inline constexpr char16_t kResult[] = u"/Result";

// Where the chunk lies: its sheet and side, its place in the side, the sources it came through.
inline constexpr char16_t kPage[] = u"/Result/Address/Page";
inline constexpr char16_t kImage[] = u"/Result/Address/Image";
inline constexpr char16_t kSide[] = u"/Result/Address/Side";
inline constexpr char16_t kScanMode[] = u"/Result/Address/ScanMode";
inline constexpr char16_t kLineOffset[] = u"/Result/Address/LineOffset";
inline constexpr char16_t kNumberOfLines[] = u"/Result/Address/NumberOfLines";
inline constexpr char16_t kByteOffset[] = u"/Result/Address/ByteOffset";
inline constexpr char16_t kNumberOfBytes[] = u"/Result/Address/NumberOfBytes";
inline constexpr char16_t kDocumentSource[] = u"/Result/Address/DocumentSource";
inline constexpr char16_t kImageSource[] = u"/Result/Address/ImageSource";
inline constexpr char16_t kStream[] = u"/Result/Address/Stream";
inline constexpr char16_t kImageFromTheStream[] = u"/Result/Address/ImageFromTheStream";
// Read by the HAL service with a default of its own; the driver's template holds neither.
inline constexpr char16_t kLinesPerSide[] = u"/Result/Address/LinesPerSide";
inline constexpr char16_t kSideOrder[] = u"/Result/Address/SideOrder";

// The format of the chunk's bytes.
inline constexpr char16_t kPixels[] = u"/Result/Format/Pixels";
inline constexpr char16_t kInterleave[] = u"/Result/Format/Interleave";
inline constexpr char16_t kAlignment[] = u"/Result/Format/Alignment";
inline constexpr char16_t kCompression[] = u"/Result/Format/Compression";
inline constexpr char16_t kLineOrder[] = u"/Result/Format/LineOrder";
inline constexpr char16_t kPixelOrder[] = u"/Result/Format/PixelOrder";
inline constexpr char16_t kPixelGender[] = u"/Result/Format/PixelGender";
inline constexpr char16_t kBitOrder[] = u"/Result/Format/BitOrder";
inline constexpr char16_t kBytesPerLine[] = u"/Result/Format/BytesPerLine";
inline constexpr char16_t kBitsPerPixel[] = u"/Result/Format/BitsPerPixel";

// The side's window and resolution.
inline constexpr char16_t kTop[] = u"/Result/ImageDimensions/Top";
inline constexpr char16_t kLeft[] = u"/Result/ImageDimensions/Left";
inline constexpr char16_t kWidth[] = u"/Result/ImageDimensions/Width";
inline constexpr char16_t kLength[] = u"/Result/ImageDimensions/Length";
inline constexpr char16_t kXResolution[] = u"/Result/Resolutions/X";
inline constexpr char16_t kYResolution[] = u"/Result/Resolutions/Y";

// The side's sizes, estimated and (at its end) delivered, and its tone.
inline constexpr char16_t kEstimateLength[] = u"/Result/EstimateLength";
inline constexpr char16_t kEstimateImageSize[] = u"/Result/EstimateImageSize";
inline constexpr char16_t kImageSize[] = u"/Result/ImageSize";
inline constexpr char16_t kGammaApplied[] = u"/Result/GammaApplied";

// Appended to the Result of a chunk that ends a side, when there is something to say. The Result
// of a call that fails holds only the error code and its description.
inline constexpr char16_t kControlSheet[] = u"/Result/ControlSheet";
inline constexpr char16_t kPatchCode[] = u"/Result/PatchCode";
inline constexpr char16_t kErrorCode[] = u"/Result/ErrorCode";
inline constexpr char16_t kDescription[] = u"/Result/Description";
inline constexpr char16_t kPageWasBlank[] = u"/Result/PageWasBlank";

// A path below the Result element ("Address/Page"), for a reader that stands on it; for a child of
// the Result, the element's name. Worked out at compile time: a path that does not start at the
// Result does not compile.
consteval const char16_t* BelowResult(const char16_t* path) {
    for (std::size_t i = 0; i + 1 < std::size(kResult); ++i) {
        if (path[i] != kResult[i]) {
            throw "not a path below the Result";
        }
    }
    if (path[std::size(kResult) - 1] != u'/') {
        throw "not a path below the Result";
    }
    return path + std::size(kResult);
}

// The name of the element a path of this header ends in ("Pixels"), for the log.
consteval const char16_t* ElementName(const char16_t* path) {
    const char16_t* name = BelowResult(path);
    for (const char16_t* step = name; *step != u'\0'; ++step) {
        if (*step == u'/') {
            name = step + 1;
        }
    }
    return name;
}

} // namespace metadata_paths
